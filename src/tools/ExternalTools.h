// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Where the external tools meet the system. The program uses the desktop's; tests put in their
// own to see which program would start with which arguments.
class ToolLauncher {
public:
    virtual ~ToolLauncher() = default;
    // The full path of a program found on PATH, or empty.
    virtual QString FindExecutable(const QString& name) const = 0;
    virtual QString Environment(const char* name) const = 0;
    // Starts a program with an argument list, never through a shell.
    virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
    // Opens the file or address with the desktop's own handler.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// The calculator and the text editor on the note file.
namespace ExternalTools {

inline constexpr const char16_t* kNoteFileName = u"记事本.txt";

// The calculators looked for on PATH, in this order.
QStringList Calculators();

// Windows: calc.exe. Elsewhere the first calculator found on PATH; none found starts nothing.
// Returns whether a program was started.
bool StartCalculator(ToolLauncher& launcher);

// Windows: Notepad on the note file. Elsewhere the note file is created empty when missing and
// opened with the desktop's editor, or else with $VISUAL or $EDITOR. The path is always one
// argument, spaces and all. Returns whether an editor was started.
bool OpenNoteFile(ToolLauncher& launcher, const QString& notePath);

// The detail-search program (search.exe on Windows, pelorin-search elsewhere) delivered beside
// the program, or in the installed program folder.
QString DetailSearchProgram();
// Starts it on the data folder the program uses, so both look at one store. Returns whether it
// started: a program that is not there or cannot run starts nothing.
bool StartDetailSearch(ToolLauncher& launcher, const QString& program, const QString& dataDir);

} // namespace ExternalTools

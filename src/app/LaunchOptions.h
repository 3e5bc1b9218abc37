// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the command line asked for, read by the parts that act on it.
struct LaunchOptions {
    QString dataDir;
    QString device;        // binds the current port to this device for one run
    bool demo = false;     // start the receiver simulator and bind the current port to it
    bool noSplash = false; // scripted runs skip the three-second splash
    QString shareUrl;      // share the feed on this broker for one run, whatever share.ini says
    QString remoteUrl;     // take the feed from this broker for one run (a remote desk, no receiver)
    QString feed;          // the feed's name for one run

    static LaunchOptions& Current() {
        static LaunchOptions options;
        return options;
    }
};

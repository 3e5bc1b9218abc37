// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchSupport.h"

#include "base/AtomicFile.h"
#include "base/ConfigFile.h"
#include "base/Gbk.h"
#include "store/MessageStoreFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <cstdio>
#include <cstdlib>

namespace BenchSupport {

const GeneratedStore& Store() {
    static GeneratedStore* store = [] {
        auto* f = new GeneratedStore;
        f->path = f->dir.filePath("data.dat");
        const QList<QByteArray> places = {Gbk::FromUnicode(u"杭州"), Gbk::FromUnicode(u"上海"),
                                          Gbk::FromUnicode(u"广州"), Gbk::FromUnicode(u"成都"),
                                          Gbk::FromUnicode(u"郑州"), Gbk::FromUnicode(u"乌鲁木齐")};
        const QList<QByteArray> goods = {
            Gbk::FromUnicode(u"有货二十吨，求九米六高栏车，"), Gbk::FromUnicode(u"急需冷藏车一辆，价格面议，"),
            Gbk::FromUnicode(u"回程车找货，十七米五平板，"), Gbk::FromUnicode(u"钢材三十吨，今天装车，")};
        const QByteArray to = Gbk::FromUnicode(u"到"), tel = Gbk::FromUnicode(u"电话");
        QRandomGenerator random(20040315);
        QByteArray& stored = f->stored;
        stored.reserve(75'000'000);
        const QDateTime now = QDateTime::currentDateTime();
        qint64 number = kDays * kPerDay;
        for (int day = 0; day < kDays; ++day) {
            const QDate date = now.date().addDays(-day);
            for (int i = 0; i < kPerDay; ++i, --number) {
                const int second = 86399 - i * 86400 / kPerDay;
                QByteArray text = places[random.bounded(places.size())] + to + places[random.bounded(places.size())] +
                                  goods[random.bounded(goods.size())] + tel + "1" +
                                  QByteArray::number(random.bounded(300000000, 999999999)) + "0";
                if (random.bounded(3) == 0)
                    text += Gbk::FromUnicode(u"，或0571-") + QByteArray::number(random.bounded(80000000, 89999999));
                const int mailbox = 1 + random.bounded(7);
                stored += MessageStoreFormat::EncodeRecord(mailbox, random.bounded(20) == 0, number % 100000,
                                                           "box" + QByteArray::number(mailbox), text,
                                                           QDateTime(date, QTime(0, 0).addSecs(second)));
            }
        }
        QFile file(f->path);
        if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size())
            qFatal("cannot write the generated store");
        std::printf("generated store: %.1f MB, %d messages\n", stored.size() / 1e6, kDays * kPerDay);
        // The store lives as long as the process; its folder goes with it.
        std::atexit([] { QDir(Store().dir.path()).removeRecursively(); });
        return f;
    }();
    return *store;
}

void PrepareDataDirectory(const QString& path) {
    const QDir dir(path);
    if (!dir.mkpath(QStringLiteral(".")))
        qFatal("cannot create %s", qUtf8Printable(path));
    Settings settings;
    for (int k = 1; k <= kMailboxCount; ++k)
        settings.Mailbox(k) = {"box" + QByteArray::number(k), true, 0};
    if (!ConfigFile::Save(dir.filePath("config.ini"), settings) ||
        !AtomicFile::Write(dir.filePath("data.dat"), Store().stored))
        qFatal("cannot write the data files in %s", qUtf8Printable(path));
}

void RatioReporter::RunSelected() {
    benchmark::RunSpecifiedBenchmarks(this);
    benchmark::Shutdown();
    std::printf("\nratios (time / time of the baseline):\n");
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.iterations > 0)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::PrintRatio(const char* what, const char* a, const char* b) const {
    const auto x = times.find(a), y = times.find(b);
    if (x != times.end() && y != times.end() && y->second > 0)
        std::printf("%-58s %6.2f\n", what, x->second / y->second);
}

} // namespace BenchSupport

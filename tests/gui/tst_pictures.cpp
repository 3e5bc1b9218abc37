// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Pictures.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>

namespace {
enum class Kind { Bitmap, Icon, ToolbarImage };

// True when at least one pixel is not fully transparent: a drawing that renders nothing (a wrong
// viewBox, a strip cut in the wrong place) still loads, so loading alone proves too little.
bool HasInk(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 0)
                return true;
    return false;
}
} // namespace

class TestPictures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Pictures::InitResources(); }

    void loadsAtNaturalSize_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("id");
        QTest::addColumn<QSize>("size");

        auto bitmap = [](int id, QSize size) { QTest::addRow("bitmap %d", id) << Kind::Bitmap << id << size; };
        auto icon = [](int id, int side) { QTest::addRow("icon %d", id) << Kind::Icon << id << QSize(side, side); };

        bitmap(128, {304, 15});             // toolbar strip
        bitmap(180, {300, 225});            // splash
        bitmap(135, {85, 34});              // logo
        for (int id : {133, 132, 130, 169}) // lamps
            bitmap(id, {12, 12});
        for (int id : {136, 137, 138, 139, 140, 141}) // view buttons
            bitmap(id, {34, 16});
        for (int id : {193, 194, 195}) // panel close button
            bitmap(id, {12, 12});
        bitmap(145, {96, 96}); // dialog backgrounds
        bitmap(148, {300, 200});
        bitmap(149, {526, 116});
        for (int id : {158, 159, 160, 161}) // sound prompt toggle
            bitmap(id, {21, 18});

        for (int id : {128, 147})
            icon(id, 32);
        for (int id : {154, 155, 156, 157, 170})
            icon(id, 24);
        for (int id : {168, 151, 152, 158, 159, 166, 173})
            icon(id, 16);

        for (int index = 0; index < 19; ++index)
            QTest::addRow("toolbar image %d", index) << Kind::ToolbarImage << index << QSize(16, 15);
    }

    void loadsAtNaturalSize() {
        QFETCH(Kind, kind);
        QFETCH(int, id);
        QFETCH(QSize, size);
        // The drawings use only what the SVG renderer supports; it warns about anything else.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

        QImage image;
        switch (kind) {
        case Kind::Bitmap: {
            QCOMPARE(Pictures::NaturalSize(QStringLiteral(":/bitmap/%1.svg").arg(id)), size);
            const QPixmap pixmap = Pictures::Bitmap(id, 1.0);
            QVERIFY(!pixmap.isNull());
            QCOMPARE(pixmap.size(), size);
            // Sharp on a high-density screen: drawn at twice the pixels, laid out at the same size.
            const QPixmap sharp = Pictures::Bitmap(id, 2.0);
            QCOMPARE(sharp.size(), size * 2);
            QCOMPARE(sharp.deviceIndependentSize().toSize(), size);
            image = pixmap.toImage();
            break;
        }
        case Kind::Icon: {
            QCOMPARE(Pictures::NaturalSize(QStringLiteral(":/icon/%1.svg").arg(id)), size);
            const QIcon icon = Pictures::Icon(id);
            QVERIFY(!icon.isNull());
            QVERIFY(icon.availableSizes().contains(size));
            image = icon.pixmap(size, 1.0).toImage();
            break;
        }
        case Kind::ToolbarImage: {
            const QIcon icon = Pictures::ToolbarImage(id);
            QVERIFY(!icon.isNull());
            image = icon.pixmap(size, 1.0).toImage();
            break;
        }
        }
        QCOMPARE(image.size(), size);
        QVERIFY(HasInk(image));
    }

    void unknownPictureIsNull() {
        QVERIFY(Pictures::Bitmap(1, 1.0).isNull());
        QVERIFY(Pictures::Icon(1).isNull());
    }
};

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"

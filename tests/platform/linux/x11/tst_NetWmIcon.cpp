#include "platform/linux/x11/NetWmIcon.h"

#include <QtTest>

namespace {

using Values = QList<quint32>;

Values icon(quint32 width, quint32 height, quint32 pixel)
{
    Values values{width, height};
    for (quint32 i = 0; i < width * height; ++i)
        values.append(pixel);
    return values;
}

} // namespace

class TestNetWmIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void largest_data();
    void largest();
    void pixelsKeepTheirPlaceAndAlpha();
};

void TestNetWmIcon::largest_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<int>("width");
    QTest::addColumn<QRgb>("pixel");

    constexpr QRgb red = 0xffff0000;
    constexpr QRgb green = 0xff00ff00;
    QTest::newRow("nothing") << Values{} << 0 << QRgb(0);
    QTest::newRow("a width without a height") << Values{16} << 0 << QRgb(0);
    QTest::newRow("one icon") << icon(16, 16, red) << 16 << red;
    QTest::newRow("the largest, not the first")
        << icon(16, 16, red) + icon(48, 48, green) + icon(32, 32, red) << 48 << green;
    QTest::newRow("pixels cut short") << icon(16, 16, red).first(100) << 0 << QRgb(0);
    QTest::newRow("a cut-off second icon keeps the first")
        << icon(16, 16, red) + icon(64, 64, green).first(50) << 16 << red;
    QTest::newRow("zero width ends the list") << Values{0, 16} + icon(8, 8, red) << 0 << QRgb(0);
    QTest::newRow("too large a side ends the list")
        << icon(4, 4, red) + Values{4096, 1} + icon(8, 8, green) << 4 << red;
    // width x height overflows 32 bits: must not wrap into a small, seemingly complete icon.
    QTest::newRow("a size whose area overflows") << Values{0x10000, 0x10000, 1, 2, 3} << 0 << QRgb(0);
    QTest::newRow("trailing values after the last icon") << icon(2, 2, green) + Values{7} << 2 << green;
}

void TestNetWmIcon::largest()
{
    QFETCH(Values, values);
    QFETCH(int, width);
    QFETCH(QRgb, pixel);
    const QImage image = NetWmIcon::largest(values.constData(), values.size());
    QCOMPARE(image.width(), width);
    if (width)
        QCOMPARE(image.pixel(width / 2, width / 2), pixel);
}

void TestNetWmIcon::pixelsKeepTheirPlaceAndAlpha()
{
    // 3 x 2, row by row; the alpha channel is kept (not premultiplied).
    const Values values{3, 2, 0xff000001, 0xff000002, 0xff000003, 0x80000004, 0x00000005, 0xff000006};
    const QImage image = NetWmIcon::largest(values.constData(), values.size());
    QCOMPARE(image.size(), QSize(3, 2));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(image.pixel(2, 0), 0xff000003u);
    QCOMPARE(image.pixel(0, 1), 0x80000004u);
    QCOMPARE(image.pixel(1, 1), 0x00000005u);
}

QTEST_APPLESS_MAIN(TestNetWmIcon)
#include "tst_NetWmIcon.moc"

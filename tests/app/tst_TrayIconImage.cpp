// The tray's symbol against a dark and a light panel, in the theme's colours and in the tray host's.

#include "app/TrayIconImage.h"
#include "support/MemoryDesktop.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTest>

namespace {

// The icon as the tray shows it on a panel of the colour.
QImage onPanel(const QPixmap& icon, const QColor& panel)
{
    QImage image(icon.size(), QImage::Format_RGB32);
    image.fill(panel);
    QPainter painter(&image);
    QPixmap device = icon;
    device.setDevicePixelRatio(1);
    painter.drawPixmap(0, 0, device);
    return image;
}

// Pixels that differ from the panel by at least half the range of lightness.
int standingOut(const QImage& image, const QColor& panel)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAbs(image.pixelColor(x, y).lightness() - panel.lightness()) >= 128 ? 1 : 0;
    }
    return count;
}

} // namespace

class TestTrayIconImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void standsOutOnDarkAndLightPanels_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("panel");
        const QColor dark(0x20, 0x22, 0x26);
        const QColor light(0xf2, 0xf2, 0xf2);
        QTest::newRow("light theme, dark panel") << QColor(Qt::black) << dark;
        QTest::newRow("light theme, light panel") << QColor(Qt::black) << light;
        QTest::newRow("dark theme, dark panel") << QColor(Qt::white) << dark;
        QTest::newRow("dark theme, light panel") << QColor(Qt::white) << light;
    }

    void standsOutOnDarkAndLightPanels()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, panel);
        const MemoryDesktop desktop;
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::WindowText, text);
        QGuiApplication::setPalette(palette);
        const auto restore = qScopeGuard([] { QGuiApplication::setPalette(QPalette()); });

        QCOMPARE(TrayIconImage::foregroundColor(), text);
        const QImage image = onPanel(TrayIconImage::pixmap(TrayIconImage::foregroundColor(), 2.0), panel);
        // The symbol's outline reads at a glance: a good share of the 44 by 44 pixels.
        QVERIFY2(standingOut(image, panel) > 150, qPrintable(QString::number(standingOut(image, panel))));
    }

    void drawnInTheTrayHostsColour()
    {
        const MemoryDesktop desktop;
        const QColor host(0xe8, 0xe8, 0x30);
        desktop.workspace->setTrayForegroundColor(host);
        QCOMPARE(TrayIconImage::foregroundColor(), host);
        const QImage image = TrayIconImage::pixmap(host, 2.0).toImage();
        int inHostColour = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                inHostColour += image.pixelColor(x, y) == host ? 1 : 0;
        }
        QVERIFY2(inHostColour > 100, qPrintable(QString::number(inHostColour)));
    }
};

QTEST_MAIN(TestTrayIconImage)
#include "tst_TrayIconImage.moc"

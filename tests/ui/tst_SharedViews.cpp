#include "platform/Platform.h"
#include "platform/memory/MemoryWorkspace.h"
#include "ui/ButtonHoverEffect.h"
#include "ui/DotView.h"
#include "ui/ImageContainerView.h"
#include "ui/RoundedRectangleBorderEffect.h"
#include "ui/SymbolImage.h"
#include "ui/SystemColors.h"
#include "ui/ThreeBounceAnimation.h"
#include "ui/VisualEffect.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QtTest>

namespace {

int countPixels(const QImage& image, const std::function<bool(QColor)>& match)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += match(image.pixelColor(x, y)) ? 1 : 0;
    }
    return count;
}

QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
}

} // namespace

class TestSharedViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threeBounceGeometry_data()
    {
        QTest::addColumn<QSize>("offered");
        QTest::addColumn<QRectF>("frame");
        QTest::newRow("20 by 20") << QSize(20, 20) << QRectF(0, 0, 20, 20);
        QTest::newRow("40 by 20") << QSize(40, 20) << QRectF(10, 0, 20, 20);
        QTest::newRow("20 by 40") << QSize(20, 40) << QRectF(0, 10, 20, 20);
    }

    void threeBounceGeometry()
    {
        QFETCH(QSize, offered);
        QFETCH(QRectF, frame);
        ThreeBounceAnimation animation(false);
        animation.resize(offered);
        animation.show();
        QCOMPARE(animation.dotSize(), 5.0);
        QCOMPARE(animation.spacing(), 2.5);
        QCOMPARE(animation.frameRect(), frame);
        const QList<DotView*> dots = animation.dots();
        QCOMPARE(dots.size(), 3);
        // The row is exactly as wide as the frame: dot, gap, dot, gap, dot.
        const qreal left = dots[0]->geometry().left();
        const qreal right = dots[2]->geometry().right() + 1;
        QCOMPARE(left, frame.left());
        QCOMPARE(right, frame.right());
        for (DotView* dot : dots) {
            QCOMPARE(dot->size(), 5.0);
            QCOMPARE(dot->geometry().center().y(), QRect(QPoint(0, 0), offered).center().y());
        }
    }

    void threeBounceStartsSmallAndPulsesOnScreen()
    {
        ThreeBounceAnimation animation(false);
        animation.resize(20, 20);
        QVERIFY(!animation.animate());
        for (DotView* dot : animation.dots())
            QCOMPARE(dot->scale(), 0.2);

        animation.show();
        QVERIFY(animation.animate());
        QTRY_VERIFY(animation.dots()[0]->scale() > 0.3);
        // The last dot starts 0.4 s after the first.
        QVERIFY(animation.dots()[2]->scale() < animation.dots()[0]->scale());

        animation.hide();
        for (DotView* dot : animation.dots())
            QCOMPARE(dot->scale(), 0.2);
        animation.show();
        QVERIFY(animation.animate());
    }

    void borderPadding_data()
    {
        QTest::addColumn<std::optional<qreal>>("padding");
        QTest::addColumn<int>("expected");
        QTest::newRow("unset") << std::optional<qreal>() << 4;
        QTest::newRow("6") << std::optional<qreal>(6.0) << 6;
    }

    void borderPadding()
    {
        QFETCH(std::optional<qreal>, padding);
        QFETCH(int, expected);
        RoundedRectangleBorderEffect badge(std::nullopt, padding, Qt::red);
        auto* content = new QLabel(QStringLiteral("badge"), &badge);
        badge.stack()->addWidget(content);
        badge.adjustSize();
        QCOMPARE(badge.stack()->contentsMargins(), QMargins(expected, expected, expected, expected));
        QCOMPARE(badge.width(), content->sizeHint().width() + 2 * expected);

        // The outline is drawn in the colour, the inside is left clear.
        badge.setAttribute(Qt::WA_TranslucentBackground);
        const QImage image = badge.grab().toImage();
        const QColor edge = image.pixelColor(image.width() / 2, 0);
        QVERIFY2(edge.red() > 150 && edge.green() < 100, qPrintable(edge.name()));
    }

    void hoverBackground()
    {
        ButtonHoverEffect hover;
        hover.stack()->addWidget(new QLabel(QStringLiteral("Start blank"), &hover));
        hover.adjustSize();
        QCOMPARE(hover.height(), 20);
        QCOMPARE(hover.stack()->contentsMargins().left(), 5);
        QCOMPARE(hover.stack()->contentsMargins().right(), 5);
        QVERIFY(!hover.hovered());
        QVERIFY(!hover.backgroundColor().isValid());

        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&hover, &enter);
        QCOMPARE(hover.hovered(), std::optional<bool>(true));
        QCOMPARE(hover.backgroundColor(), SystemColors::color(SystemColor::secondarySystemFill));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&hover, &leave);
        QCOMPARE(hover.hovered(), std::optional<bool>(false));
        QVERIFY(hover.backgroundColor().isValid());
        QCOMPARE(hover.backgroundColor().alpha(), 0);
    }

    void imageContainerKeepsItsSize()
    {
        ImageContainerView large(QStringLiteral("checkmark"), 40, 20, Qt::green);
        QCOMPARE(large.size(), QSize(20, 20));
        QCOMPARE(large.sizeHint(), QSize(20, 20));

        ImageContainerView tile(QStringLiteral("checkmark"), 16, 20, QColor(0, 200, 0));
        tile.setAttribute(Qt::WA_TranslucentBackground);
        const QImage image = tile.grab().toImage();
        QVERIFY(countPixels(image, [](QColor c) { return c.alpha() > 120 && c.green() > c.red() + 80; }) > 5);
    }

    void symbolsRenderAndUnknownNamesLogOnce()
    {
        const QPixmap known = SymbolImage::pixmap(QStringLiteral("xmark"), 24, Qt::red, 2.0);
        QVERIFY(!known.isNull());
        QCOMPARE(known.deviceIndependentSize(), QSizeF(24, 24));
        QVERIFY(countPixels(known.toImage(), [](QColor c) { return c.alpha() > 200 && c.red() > 200; }) > 20);

        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        const QPixmap unknown = SymbolImage::pixmap(QStringLiteral("no.such.symbol"), 24, Qt::red);
        SymbolImage::pixmap(QStringLiteral("no.such.symbol"), 24, Qt::red);
        qInstallMessageHandler(previous);
        QVERIFY(unknown.isNull());
        QCOMPARE(g_warnings.filter(QStringLiteral("no.such.symbol")).size(), 1);
    }

    void visualEffect_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::newRow("compositing manager") << true;
        QTest::newRow("no compositing manager") << false;
    }

    void visualEffect()
    {
        QFETCH(bool, compositing);
        auto workspace = std::make_shared<MemoryWorkspace>();
        workspace->setCompositing(compositing);
        PlatformServices services;
        services.workspace = workspace;
        Platform::install(services);
        QWidget window;
        VisualEffect::prepareWindow(&window);
        auto* effect = new VisualEffect(&window);
        window.resize(200, 100);
        window.show();
        QCOMPARE(effect->geometry(), window.rect());
        QCOMPARE(window.testAttribute(Qt::WA_TranslucentBackground), compositing);
        QCOMPARE(effect->backgroundColor().alpha() < 255, compositing);
        Platform::install({});
    }

    void accentColour() { QCOMPARE(SystemColors::appColor(), QColor::fromRgbF(158 / 255.0, 132 / 255.0, 248 / 255.0)); }
};

QTEST_MAIN(TestSharedViews)
#include "tst_SharedViews.moc"

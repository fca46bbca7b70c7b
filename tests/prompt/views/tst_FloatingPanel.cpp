#include "prompt/views/FloatingPanel.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>
#include <optional>

class TestFloatingPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowBehaviour()
    {
        int closes = 0;
        FloatingPanel panel(new QLabel(QStringLiteral("content")), QRect(0, 0, 700, 120), [&] { ++closes; });
        const Qt::WindowFlags flags = panel.windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(panel.windowType(), Qt::Tool);
        QVERIFY(panel.windowTitle().isEmpty());
        QCOMPARE(panel.size(), QSize(700, 120));
        QVERIFY(!panel.testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(closes, 0);
    }

    void closeHidesAndReportsOnce()
    {
        int closes = 0;
        auto* content = new QLabel(QStringLiteral("content"));
        FloatingPanel panel(content, QRect(0, 0, 700, 120), [&] { ++closes; });
        QPointer<QLabel> alive(content);
        std::optional<WId> native;
        for (int round = 1; round <= 2; ++round) {
            panel.show();
            QVERIFY(QTest::qWaitForWindowActive(&panel));
            // Shown again, it is the same native window, not a new one.
            QCOMPARE(panel.winId(), native.value_or(panel.winId()));
            native = panel.winId();
            QVERIFY(panel.close());
            QVERIFY(!panel.isVisible());
            QCOMPARE(closes, round);
            QVERIFY(alive);
            QCOMPARE(panel.contentView(), content);
        }
        // Closing the hidden panel again reports nothing.
        QVERIFY(panel.close());
        QCOMPARE(closes, 2);
    }

    void losingActivationCloses()
    {
        int closes = 0;
        FloatingPanel panel(new QLabel(QStringLiteral("content")), QRect(0, 0, 700, 120), [&] { ++closes; });
        panel.show();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QCOMPARE(closes, 0);

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!panel.isVisible());
        QCOMPARE(closes, 1);
    }

    void dragsByTheBackground()
    {
        FloatingPanel panel(new QLabel(QStringLiteral("content")), QRect(100, 100, 700, 120), [] {});
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QPoint start = panel.pos();
        // The label takes no presses: the press lands on the panel's background.
        const QPoint grab(350, 60);
        QTest::mousePress(&panel, Qt::LeftButton, {}, grab);
        QMouseEvent move(QEvent::MouseMove,
                         QPointF(grab + QPoint(40, 25)),
                         QPointF(panel.mapToGlobal(grab) + QPoint(40, 25)),
                         Qt::NoButton,
                         Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&panel, &move);
        QTest::mouseRelease(&panel, Qt::LeftButton, {}, grab + QPoint(40, 25));
        QCOMPARE(panel.pos(), start + QPoint(40, 25));
    }
};

QTEST_MAIN(TestFloatingPanel)
#include "tst_FloatingPanel.moc"

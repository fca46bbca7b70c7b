#include "prompt/views/StatusBadge.h"

#include <QTest>
#include <stdexcept>

using Indicator = PromptViewModel::ActionIndicator;
Q_DECLARE_METATYPE(std::optional<PromptViewModel::ActionIndicator>)
Q_DECLARE_METATYPE(std::optional<StatusBadge>)

class TestStatusBadge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forIndicator_data()
    {
        QTest::addColumn<std::optional<Indicator>>("indicator");
        QTest::addColumn<std::optional<StatusBadge>>("badge");

        QTest::newRow("no indicator") << std::optional<Indicator>() << std::optional<StatusBadge>();
        QTest::newRow("copied") << std::optional(Indicator::copied())
                                << std::optional(StatusBadge{"clipboard", "Copied", SystemColor::systemGreen, 4});
        QTest::newRow("canceled") << std::optional(Indicator::canceled())
                                  << std::optional(StatusBadge{"info.circle", "Canceled", SystemColor::systemGray, 2});
        const ServiceError missingKey = ServiceError::missingAPIKey();
        QTest::newRow("provider error") << std::optional(Indicator::error(missingKey))
                                        << std::optional(StatusBadge{"exclamationmark.triangle",
                                                                     missingKey.errorDescription(),
                                                                     SystemColor::systemRed,
                                                                     2});
        QTest::newRow("another error") << std::optional(Indicator::error(std::runtime_error("disk full")))
                                       << std::optional<StatusBadge>();
        QTest::newRow("an error without a value")
            << std::optional(Indicator::error({})) << std::optional<StatusBadge>();
    }

    void forIndicator()
    {
        QFETCH(std::optional<Indicator>, indicator);
        QFETCH(std::optional<StatusBadge>, badge);
        const std::optional<StatusBadge> shown = StatusBadge::forIndicator(indicator);
        QCOMPARE(shown.has_value(), badge.has_value());
        if (!badge)
            return;
        QCOMPARE(shown->symbol, badge->symbol);
        QCOMPARE(shown->text, badge->text);
        QCOMPARE(int(shown->color), int(badge->color));
        QCOMPARE(shown->spacing, badge->spacing);
    }
};

QTEST_APPLESS_MAIN(TestStatusBadge)
#include "tst_StatusBadge.moc"

#include "prompt/QuickActionMenu.h"
#include "ui/SymbolImage.h"

#include <QtTest>

// Every symbol the prompt panel names has an icon: the table's icons and the views' own.
class TestSymbolCoverage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everySymbolIsMapped()
    {
        QSet<QString> names{
            "arrow.backward",
            "checkmark",
            "xmark",
            "wand.and.stars.inverse",
            "clipboard",
            "info.circle",
            "exclamationmark.triangle",
            "delete.left",
            "arrow.turn.up.left",
            "doc",
            "return.left",
            "arrow.forward",
            "voiceover",
            "mic",
            "mic.and.signal.meter",
        };
        for (const auto& [level, items] : makeDefaultQuickActionMenu()) {
            for (const QuickActionItem& item : items) {
                names.insert(item.icon);
                names.insert(item.actionIcon);
            }
        }
        for (const QString& name : std::as_const(names)) {
            QVERIFY2(SymbolImage::contains(name), qPrintable(name));
            QVERIFY2(!SymbolImage::pixmap(name, 16, Qt::black).isNull(), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestSymbolCoverage)
#include "tst_SymbolCoverage.moc"

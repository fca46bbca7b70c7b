#include "prompt/QuickActionMenu.h"

#include <QSet>
#include <QTest>

using Level = QuickActionMenuHiearchyLevel;
using Behavior = QuickActionItemBehavior;

class QuickActionMenuTest : public QObject
{
    Q_OBJECT

private:
    static QStringList titles(const QList<QuickActionItem>& items)
    {
        QStringList result;
        for (const QuickActionItem& item : items)
            result.append(item.title);
        return result;
    }

private Q_SLOTS:
    void everyLevelIsAKeyWithItsCount_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << Level::empty << 0;
        QTest::newRow("initial") << Level::initial << 1;
        QTest::newRow("main") << Level::main << 4;
        QTest::newRow("askAI") << Level::askAI << 12;
        QTest::newRow("askAIWithTextActions") << Level::askAIWithTextActions << 13;
        QTest::newRow("cancel") << Level::cancel << 1;
        QTest::newRow("translate") << Level::translate << 11;
        QTest::newRow("changeTone") << Level::changeTone << 7;
        QTest::newRow("developerUtilities") << Level::developerUtilities << 20;
    }

    void everyLevelIsAKeyWithItsCount()
    {
        QFETCH(Level, level);
        QFETCH(int, count);
        const QuickActionMenuTable table = makeDefaultQuickActionMenu();
        QCOMPARE(table.size(), std::size_t(9));
        QVERIFY(table.contains(level));
        QCOMPARE(table.at(level).size(), count);
    }

    void textActionsShareTheAskAIEntries()
    {
        const QuickActionMenuTable table = makeDefaultQuickActionMenu();
        const QList<QuickActionItem>& askAI = table.at(Level::askAI);
        const QList<QuickActionItem>& withText = table.at(Level::askAIWithTextActions);
        QCOMPARE(withText.mid(1), askAI);

        const QuickActionItem& mainAskAI = table.at(Level::main).first();
        const QuickActionItem& textAskAI = withText.first();
        QVERIFY(mainAskAI.id != textAskAI.id);
        QCOMPARE(mainAskAI.title, QStringLiteral("Ask AI"));
        QCOMPARE(textAskAI.title, QStringLiteral("Ask AI"));
        QVERIFY(mainAskAI.supportsModelSelection);
        QVERIFY(!textAskAI.supportsModelSelection);
        QCOMPARE(mainAskAI.child, std::optional(Level::askAI));
        QCOMPARE(textAskAI.child, std::optional(Level::askAI));
    }

    void twoTablesHaveTheSameTextsAndNewIds()
    {
        const QuickActionMenuTable first = makeDefaultQuickActionMenu();
        const QuickActionMenuTable second = makeDefaultQuickActionMenu();
        QSet<QUuid> firstIds;
        for (const auto& [level, items] : first) {
            for (const QuickActionItem& item : items)
                firstIds.insert(item.id);
        }
        for (const auto& [level, items] : second) {
            const QList<QuickActionItem>& earlier = first.at(level);
            QCOMPARE(items.size(), earlier.size());
            for (qsizetype i = 0; i < items.size(); ++i) {
                QuickActionItem sameId = items[i];
                QVERIFY(!firstIds.contains(sameId.id));
                QVERIFY(items[i] != earlier[i]);
                sameId.id = earlier[i].id;
                QCOMPARE(sameId, earlier[i]);
            }
        }
    }

    void idsAreUniqueExceptTheSharedTextActions()
    {
        const QuickActionMenuTable table = makeDefaultQuickActionMenu();
        QSet<QUuid> ids;
        int entries = 0;
        for (const auto& [level, items] : table) {
            if (level == Level::askAIWithTextActions) {
                ids.insert(items.first().id);
                ++entries;
                continue;
            }
            for (const QuickActionItem& item : items) {
                ids.insert(item.id);
                ++entries;
            }
        }
        QCOMPARE(ids.size(), entries);
    }

    void onlyTheRunEntryIsDefaultAndThreeSupportModelSelection()
    {
        const QuickActionMenuTable table = makeDefaultQuickActionMenu();
        const QuickActionItem& run = table.at(Level::initial).first();
        const QuickActionItem& mainAskAI = table.at(Level::main)[0];
        const QuickActionItem& regenerate = table.at(Level::main)[3];
        for (const auto& [level, items] : table) {
            for (const QuickActionItem& item : items) {
                QCOMPARE(item.isDefaultAction, item.id == run.id);
                const bool selects = item.id == run.id || item.id == mainAskAI.id || item.id == regenerate.id;
                QCOMPARE(item.supportsModelSelection, selects);
            }
        }
        QCOMPARE(run.behavior, Behavior::completion);
        QCOMPARE(run.title, QStringLiteral("Ask AI"));
        QCOMPARE(run.icon, QStringLiteral("arrow.forward"));
        QCOMPARE(regenerate.behavior, Behavior::regenerate);
        QVERIFY(regenerate.title.startsWith(QStringLiteral("Regenera")));
    }

    void fixedTitlesAndChosenCompletions_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<QStringList>("prefixes");
        QTest::newRow("main") << Level::main << QStringList{"Ask AI", "Copy to clipboard", "Insert in %@", "Regenera"};
        QTest::newRow("cancel") << Level::cancel << QStringList{"Cancel generating"};
        QTest::newRow("askAI") << Level::askAI
                               << QStringList{"Fix spelling and grammar",
                                              "Improve writing",
                                              "Change Language",
                                              "Change t",
                                              "Developer Utilities",
                                              "Make sho",
                                              "Make lon",
                                              "Simplify",
                                              "Explain",
                                              "Summariz",
                                              "Find action points",
                                              "Make amateur style"};
        QTest::newRow("translate") << Level::translate
                                   << QStringList{"",
                                                  "Turkish",
                                                  "Mandarin",
                                                  "",
                                                  "Portuguese",
                                                  "Japanese",
                                                  "Hindi",
                                                  "Arabic",
                                                  "Bengali",
                                                  "Russian",
                                                  "Punjabi"};
        QTest::newRow("changeTone")
            << Level::changeTone
            << QStringList{"Casual", "Informal", "Friendly", "Professi", "Urgent", "Persuasi", "Humorous"};
        QTest::newRow("developerUtilities") << Level::developerUtilities
                                            << QStringList{"JSON Parse/Stringify",
                                                           "URL Encode/Decode",
                                                           "Base64 Encode/Decode",
                                                           "RegEx Match/Replace",
                                                           "Get String Length",
                                                           "Substrin",
                                                           "String Replace",
                                                           "Trim Whitespace",
                                                           "Convert to lowercase/uppercase",
                                                           "Split St",
                                                           "Join Arr",
                                                           "Format D",
                                                           "Validate Email Address",
                                                           "Validate",
                                                           "Generate UUID",
                                                           "Hash (e.g., MD5, SHA-256)",
                                                           "Escape/Unescape HTML",
                                                           "Prettify/Minify JSON/XML/CSS/JavaScript",
                                                           "Parse Query String",
                                                           "Convert between Date Formats"};
    }

    void fixedTitlesAndChosenCompletions()
    {
        QFETCH(Level, level);
        QFETCH(QStringList, prefixes);
        const QStringList actual = titles(makeDefaultQuickActionMenu().at(level));
        QCOMPARE(actual.size(), prefixes.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            QVERIFY2(actual[i].startsWith(prefixes[i]), qPrintable(actual[i]));
            QVERIFY(!actual[i].isEmpty());
        }
        // The chosen completions are distinct names, none repeating another entry of its level.
        QCOMPARE(QSet<QString>(actual.begin(), actual.end()).size(), actual.size());
    }

    void chosenLanguagesAreNotAmongTheNamedOnes()
    {
        const QStringList languages = titles(makeDefaultQuickActionMenu().at(Level::translate));
        const QStringList named = languages.mid(1, 2) + languages.mid(4);
        QVERIFY(!named.contains(languages[0]));
        QVERIFY(!named.contains(languages[3]));
    }

    void behavioursChildrenAndIcons_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<Behavior>("behavior");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("generic");
        QTest::newRow("translate") << Level::translate << Behavior::translate << "globe" << true;
        QTest::newRow("changeTone") << Level::changeTone << Behavior::changeTone << "horn" << false;
        QTest::newRow("developerUtilities")
            << Level::developerUtilities << Behavior::developerUtility << QString() << false;
    }

    void behavioursChildrenAndIcons()
    {
        QFETCH(Level, level);
        QFETCH(Behavior, behavior);
        QFETCH(QString, icon);
        QFETCH(bool, generic);
        const QuickActionMenuTable table = makeDefaultQuickActionMenu();
        for (const QuickActionItem& item : table.at(level)) {
            QCOMPARE(item.behavior, behavior);
            QCOMPARE(item.child, std::nullopt);
            QCOMPARE(item.actionIcon, QStringLiteral("return.left"));
            QVERIFY(!item.isDefaultAction);
            if (!icon.isEmpty())
                QCOMPARE(item.icon, icon);
            QVERIFY(!item.icon.isEmpty());
            QCOMPARE(item.instructions == genericInstructions(), generic);
        }
    }

    void askAISubmenusAndIconPrefixes()
    {
        const QuickActionMenuTable table = makeDefaultQuickActionMenu();
        const QList<QuickActionItem>& askAI = table.at(Level::askAI);
        const std::optional<Level> children[] = {
            std::nullopt, std::nullopt, Level::translate, Level::changeTone, Level::developerUtilities};
        for (qsizetype i = 0; i < askAI.size(); ++i) {
            const bool opens = i >= 2 && i <= 4;
            QCOMPARE(askAI[i].behavior, opens ? Behavior::subMenu : Behavior::asisPrompt);
            QCOMPARE(askAI[i].actionIcon, opens ? QStringLiteral("arrow.forward") : QStringLiteral("return.left"));
            QCOMPARE(askAI[i].child, i < 5 ? children[i] : std::nullopt);
            QCOMPARE(askAI[i].instructions == genericInstructions(), opens);
        }
        QVERIFY(askAI[10].icon.startsWith(QStringLiteral("list.sta")));
        const QList<QuickActionItem>& utilities = table.at(Level::developerUtilities);
        QVERIFY(utilities[0].icon.startsWith(QStringLiteral("curlybra")));
        QVERIFY(utilities[10].icon.startsWith(QStringLiteral("list.bul")));
        QVERIFY(utilities[15].icon.startsWith(QStringLiteral("lock.cir")));
    }

    void instructionsAreTheSystemsOwnTexts()
    {
        const QuickActionMenuTable table = makeDefaultQuickActionMenu();
        QCOMPARE(table.at(Level::askAI)[0].instructions,
                 QStringLiteral("Review the text for spelling and grammatical errors. For each error found, present "
                                "the incorrect version with a strikethrough followed by the correct version. Format "
                                "like this: '~~incorrect~~ correct'. Do not explain the corrections. Present only the "
                                "corrected text with strikethroughs for errors. If no errors are found, return the "
                                "original text unchanged."));
        QCOMPARE(table.at(Level::changeTone)[6].instructions,
                 QStringLiteral("Inject humor into the text. Use wordplay, puns, or situational comedy as "
                                "appropriate. Be mindful of the context and ensure the humor is appropriate and "
                                "doesn't overshadow the main message."));
        QCOMPARE(table.at(Level::developerUtilities)[19].instructions,
                 QStringLiteral("Transform dates from one format to another. Ask for the input date, its current "
                                "format, and the desired output format."));
        QCOMPARE(genericInstructions(), QStringLiteral("You are a helpful assistant."));
    }
};

QTEST_GUILESS_MAIN(QuickActionMenuTest)
#include "tst_QuickActionMenu.moc"

#pragma once

#include "platform/Pasteboard.h"

#include <QList>
#include <QMutex>

// The clipboard of a test's desktop. It may hold text, or other content (an image) that has no text.
// Calls made off the GUI thread are counted: the real clipboard allows none.
class MemoryPasteboard : public Pasteboard
{
public:
    // What the user put there: text, or content without text (none).
    void setUserContent(const std::optional<QString>& text);
    bool holdsOtherContent() const;
    // The text another application holds highlighted (none: nothing is highlighted).
    void setUserHighlight(const std::optional<QString>& text);
    bool lastWriteWasTransient() const;
    int offGuiThreadCalls() const;
    // Every state the pasteboard went through, in order (none: empty or without text).
    QList<std::optional<QString>> history() const;
    // Another application that puts its text on the pasteboard each time a transient string is written
    // (none: no such application).
    void setTakenOverBy(const std::optional<QString>& text);

    void clearContents() override;
    // Nothing here takes an empty pasteboard back: the same as clearContents.
    void clearContentsForCopy() override;
    // Read off the GUI thread, as the real one is; not counted.
    std::optional<QString> string() const override;
    // Read off the GUI thread, as the real one is; not counted.
    std::optional<QString> highlightedString() const override;
    void setString(const QString& string) override;
    void setTransientString(const QString& string) override;
    // Read off the GUI thread, as the real one is; not counted.
    bool servesTransientString() override;
    // The test desktop's applications take the text within the paste itself: nothing to wait for.
    void waitUntilTransientStringTaken() override { }
    // Read off the GUI thread, as the real one is; not counted.
    PasteboardContents contents() override;
    void setContents(const PasteboardContents& contents) override;
    // What another application wrote after the transient string stays.
    void restoreAfterTransientString(const PasteboardContents& contents) override;

    // The forms contents() gives the text and the other content in.
    static PasteboardItem textItem(const QString& text);
    static PasteboardItem otherItem();
    // Nothing is ever left untaken.
    bool abandonTransientString() override { return false; }
    // Nothing here waits on another application.
    void abandonReads() override { }

private:
    void noteCall() const;
    void record();

    mutable QMutex m_mutex;
    std::optional<QString> m_text;
    std::optional<QString> m_highlight;
    bool m_otherContent = false;
    bool m_transient = false;
    mutable int m_offGuiThreadCalls = 0;
    QList<std::optional<QString>> m_history;
    std::optional<QString> m_takenOverBy;
};

#pragma once

#include "platform/AXTypes.h"
#include "platform/EventMonitors.h"
#include "settings/Default.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QVariantHash>
#include <memory>
#include <optional>

class AutocompleteViewModel;
class AutocompleteWindowController;
class ShortcutReminderWindowController;

// The two overlays over the user's field, the shortcut reminder and the autocomplete suggestion: shown
// at the caret the text observer reports, hidden by the keys, clicks and scrolls that leave it behind
// and by timers after Return and Tab. A typed key asks for a suggestion only for the focused field of the
// application whose window it was typed in; the suggestion shows at the caret once it has come back for
// the text the field holds, and only a suggestion on show is taken by Tab. Main thread only.
class OverlayController : public QObject
{
    Q_OBJECT

public:
    enum class Overlay
    {
        shortcutReminder,
        autocomplete,
    };

    static constexpr int kHideAutocompleteAfterTabMs = 300;
    static constexpr int kHideShortcutReminderMs = 1500;
    // How long after a key that asked a change of the field's text still counts as that key's: a busy
    // editor may show the character only after the key is up, when its text has been read already.
    static constexpr int kLateTextMs = 2000;

    explicit OverlayController(AutocompleteViewModel* autocompleteViewModel, QObject* parent = nullptr);
    ~OverlayController() override;

    // The overlays' windows; none before this.
    void createWindows();

    void handleKeyDown(const MonitoredEvent& event);
    void handleKeyUp(const MonitoredEvent& event);
    void handleMouseDown(const MonitoredEvent& event);
    // Another window took the keyboard (one of ours, or another of the same application): the overlays
    // and the suggestion stay with the window they were for, and its field is forgotten unless it is the
    // field with the focus now, in that window's process.
    void handleWindowActivated(const MonitoredEvent& event);
    // The focus moved within the application followed ("FocusedElementChanged"): the suggestion stays with
    // the field it was made for, and nothing is asked until a caret report names the field now focused.
    void handleFocusedElementChanged(const QVariantHash& userInfo);
    // Another application became active: nothing is known of its field until its caret is reported,
    // unless the field last reported is the one with the focus now, in the given process. The toolkit may
    // tell of a field's focus before the activation reaches us, by another road, and not again.
    void forgetFocusedElement(qint32 keptForProcess = 0);
    // While the prompt panel is up no suggestion is asked for or shown: what the monitors and the caret
    // reports still tell then (a key released in the panel, the editor's caret) is not the user typing there.
    void setPromptPanelShown(bool shown);
    void handleCursorLocationUpdated(const QVariantHash& userInfo);
    void orderOut(Overlay overlay);
    // Hides the autocomplete overlay and drops its suggestion: one the user can no longer see is never
    // pasted by a later Tab.
    void dismissAutocomplete();

    ShortcutReminderWindowController* shortcutReminderWindowController() const
    {
        return m_shortcutReminderWindowController.get();
    }
    AutocompleteWindowController* autocompleteWindowController() const { return m_autocompleteWindowController.get(); }
    bool isShortcutReminderPanelOpen() const { return m_isShortcutReminderPanelOpen; }
    bool isAutocompletePanelOpen() const { return m_isAutocompletePanelOpen; }
    std::optional<QPointF> lastKnownCursorLocInFocusedElement() const { return m_lastKnownCursorLocInFocusedElement; }
    std::optional<AXUIElement> lastProcessedFocusedElement() const { return m_lastProcessedFocusedElement; }

private:
    // The suggestion on show, if any, still fits the field; one that does not is dropped.
    bool keepsSuggestion();
    // Asks for the remembered field when it belongs to the process whose window the key went to.
    void askForSuggestion(const MonitoredEvent& key);
    // A change of the field's text that came after the key that asked: asked for again.
    void askAgainForLateText(const AXUIElement& element);
    bool belongsTo(const AXUIElement& element, qint32 processIdentifier) const;
    // The suggestion that came back, at the caret of the field it was made for while that is still the one
    // typed in; the overlay goes when it has nothing to show.
    void suggestionChanged();
    bool mayShowAutocomplete() const;

    AutocompleteViewModel* const m_autocompleteViewModel;
    const Default<bool> m_autoCompleteEnabled{DefaultsKeyPath::autoCompleteEnabled};
    const Default<bool> m_shortcutReminderEnabled{DefaultsKeyPath::shortcutReminderEnabled};
    std::unique_ptr<ShortcutReminderWindowController> m_shortcutReminderWindowController;
    std::unique_ptr<AutocompleteWindowController> m_autocompleteWindowController;
    bool m_isShortcutReminderPanelOpen = false;
    bool m_isAutocompletePanelOpen = false;
    bool m_promptPanelShown = false;
    std::optional<QPointF> m_lastKnownCursorLocInFocusedElement;
    std::optional<double> m_lastKnownCursorHeight;
    std::optional<AXUIElement> m_lastProcessedFocusedElement;
    // The window the last suggestion was asked for: the only one a Tab pastes it into.
    std::optional<quint64> m_suggestionWindow;
    // The process of that window.
    qint32 m_suggestionProcess = 0;
    // The keys down now, and those that went down with Ctrl, Alt or Super: they ask for nothing when they
    // come up, whichever key is let go first.
    QSet<int> m_heldKeys;
    QSet<int> m_shortcutKeys;
    // Until when a change of the field's text belongs to the last key that asked.
    QDeadlineTimer m_lateTextDeadline;
};

#pragma once

#include "platform/AXTypes.h"
#include "platform/EventMonitors.h"
#include "settings/Default.h"

#include <QObject>
#include <QPointF>
#include <QVariantHash>
#include <memory>
#include <optional>

class AutocompleteViewModel;
class AutocompleteWindowController;
class ShortcutReminderWindowController;

// The two overlays over the user's field, the shortcut reminder and the autocomplete suggestion: shown
// at the caret the text observer reports, hidden by the keys, clicks and scrolls that leave it behind
// and by timers after Return and Tab. Main thread only.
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

    explicit OverlayController(AutocompleteViewModel* autocompleteViewModel, QObject* parent = nullptr);
    ~OverlayController() override;

    // The overlays' windows; none before this.
    void createWindows();

    void handleKeyDown(const MonitoredEvent& event);
    void handleKeyUp(const MonitoredEvent& event);
    void handleMouseDown(const MonitoredEvent& event);
    // Another window took the keyboard (one of ours, or another of the same application): the overlays
    // and the suggestion stay with the window they were for.
    void handleWindowActivated(const MonitoredEvent& event);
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
};

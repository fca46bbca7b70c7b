#pragma once

#include "app/OverlayController.h"
#include "platform/AXTypes.h"
#include "platform/EventMonitors.h"
#include "signals/NotificationSubscription.h"

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QVariantHash>
#include <memory>
#include <optional>

class AXTextObserver;
class AppState;
class AutocompleteViewModel;
class AutocompleteWindowController;
class FloatingPanel;
class PromptViewModel;
class ShortcutReminderWindowController;
struct RunningApplication;

// The hub: owns the panel state, both view models and the provider service they share, the three panels
// and their controllers; binds the hotkey to the prompt panel; follows the global input, the caret
// reports and the switches between applications, and hands what concerns the two overlays to their
// controller. Main thread only.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    using Overlay = OverlayController::Overlay;

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The platform's launch and termination callbacks: setup and teardown, once each.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    void showPromptPanel();
    void togglePromptPanel();
    void closePromptPanel();
    void resizePromptPanel(const QVariantHash& userInfo);
    void promptPanelWillClose();
    void handleApplicationActivated(const RunningApplication& application);

    void handleKeyDown(const MonitoredEvent& event);
    void handleKeyUp(const MonitoredEvent& event);
    void handleMouseDown(const MonitoredEvent& event);
    void handleScrollWheel(const MonitoredEvent& event);
    void handleWindowActivated(const MonitoredEvent& event);
    void handleCursorLocationUpdated(const QVariantHash& userInfo);
    void hideWindow(Overlay overlay);

    AppState* appState() const { return m_appState; }
    PromptViewModel* promptViewModel() const { return m_promptViewModel.get(); }
    AutocompleteViewModel* autocompleteViewModel() const { return m_autocompleteViewModel.get(); }
    FloatingPanel* promptPanel() const { return m_promptPanel.get(); }
    ShortcutReminderWindowController* shortcutReminderWindowController() const
    {
        return m_overlays->shortcutReminderWindowController();
    }
    AutocompleteWindowController* autocompleteWindowController() const
    {
        return m_overlays->autocompleteWindowController();
    }
    const AXTextObserver* axTextObserver() const { return m_axTextObserver.get(); }
    bool isShortcutReminderPanelOpen() const { return m_overlays->isShortcutReminderPanelOpen(); }
    bool isAutocompletePanelOpen() const { return m_overlays->isAutocompletePanelOpen(); }
    std::optional<QPointF> lastKnownCursorLocInFocusedElement() const
    {
        return m_overlays->lastKnownCursorLocInFocusedElement();
    }
    std::optional<AXUIElement> lastProcessedFocusedElement() const { return m_overlays->lastProcessedFocusedElement(); }

private:
    void setup();
    void teardown();
    void installMonitor(std::optional<EventMonitors::MonitorToken>& slot,
                        quint64 mask,
                        void (AppDelegate::*handler)(const MonitoredEvent&));
    void removeMonitor(std::optional<EventMonitors::MonitorToken>& slot);
    // Where the panel shows: on the user's screen, centred, with room below for the full height.
    void placePromptPanel();
    void centerPromptPanel();
    // Where the panel lies: as the window server has it once on screen, else where it was last placed.
    std::optional<QPoint> promptPanelPlace();
    void noteFocusedElement();
    // A new text observer for the frontmost application, unless that is this one.
    void observeFrontmostApplication();

    AppState* const m_appState;
    std::unique_ptr<PromptViewModel> m_promptViewModel;
    std::unique_ptr<AutocompleteViewModel> m_autocompleteViewModel;
    std::optional<EventMonitors::MonitorToken> m_globalKeyEventMonitor;
    std::optional<EventMonitors::MonitorToken> m_globalMouseEventMonitor;
    std::optional<EventMonitors::MonitorToken> m_globalScrollWheelMonitor;
    std::optional<EventMonitors::MonitorToken> m_globalKeyUpEventMonitor;
    std::optional<EventMonitors::MonitorToken> m_globalWindowActivatedMonitor;
    std::unique_ptr<OverlayController> m_overlays;
    std::unique_ptr<FloatingPanel> m_promptPanel;
    std::optional<QPoint> m_promptPanelPlace;
    std::unique_ptr<AXTextObserver> m_axTextObserver;
    QMetaObject::Connection m_activateApplicationChangedNotificationObserver;
    NotificationSubscription m_axTextCursorLocationObserver;
    NotificationSubscription m_focusedElementObserver;
    NotificationSubscription m_resizePromptWindowObserver;
    NotificationSubscription m_closePromptWindowObserver;
    bool m_setUp = false;
    bool m_tornDown = false;
};

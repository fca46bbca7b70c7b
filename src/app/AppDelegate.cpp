#include "app/AppDelegate.h"

#include "accessibility/AXTextObserver.h"
#include "accessibility/AXUIElementAttributes.h"
#include "aiservice/AIVendorService.h"
#include "app/UserInfoValue.h"
#include "app/UserScreen.h"
#include "autocomplete/AutocompleteViewModel.h"
#include "platform/AXNames.h"
#include "platform/Accessibility.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "prompt/PromptViewModel.h"
#include "prompt/views/FloatingPanel.h"
#include "prompt/views/PromptView.h"
#include "signals/AppState.h"
#include "signals/GlobalHotkeys.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"
#include "signals/XCEnvironment.h"
#include "ui/SystemColors.h"

#include <QLayout>

namespace {

// The frontmost application when it is not this one.
std::optional<RunningApplication> frontmostOtherApplication()
{
    Workspace* workspace = Platform::services().workspace.get();
    std::optional<RunningApplication> frontmost = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (frontmost && XCEnvironment::isSameApplication(frontmost->bundleIdentifier, XCEnvironment::bundleIdentifier()))
        return std::nullopt;
    return frontmost;
}

} // namespace

using UserInfoValue::cgFloat;

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
    , m_appState(new AppState(this))
{
    auto* aiService = new AIVendorService(this);
    m_promptViewModel = std::make_unique<PromptViewModel>(aiService);
    m_autocompleteViewModel = std::make_unique<AutocompleteViewModel>(aiService);
    m_overlays = std::make_unique<OverlayController>(m_autocompleteViewModel.get());
}

AppDelegate::~AppDelegate()
{
    // The panels show the view models: they go first.
    m_promptPanel.reset();
    m_overlays.reset();
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_setUp)
        return;
    m_setUp = true;
    setup();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_tornDown)
        return;
    m_tornDown = true;
    teardown();
}

void AppDelegate::setup()
{
    GlobalHotkeys::shared().onKeyUp(HotkeyName::showFloatingPromptPanel(), [this] { togglePromptPanel(); });

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The panel closes before an answer is pasted: the user's window gets the keyboard back at once, and
    // the paste waits for the window manager to confirm it.
    m_closePromptWindowObserver = center.observe(NotificationName::closePromptWindow(), [this](const QVariantHash&) {
        closePromptPanel();
        if (Workspace* workspace = Platform::services().workspace.get())
            workspace->returnFocusToFrontmostApplication([](bool) {});
    });
    m_resizePromptWindowObserver = center.observe(
        NotificationName::resizePromptWindow(), [this](const QVariantHash& userInfo) { resizePromptPanel(userInfo); });

    installMonitor(m_globalKeyEventMonitor, EventMask::keyDown, &AppDelegate::handleKeyDown);
    installMonitor(m_globalKeyUpEventMonitor, EventMask::keyUp, &AppDelegate::handleKeyUp);
    installMonitor(m_globalMouseEventMonitor, EventMask::leftMouseDown, &AppDelegate::handleMouseDown);
    installMonitor(m_globalScrollWheelMonitor, EventMask::scrollWheel, &AppDelegate::handleScrollWheel);
    // A suggestion belongs to the window it was made for: switching windows, even within one application,
    // drops it.
    installMonitor(m_globalWindowActivatedMonitor, EventMask::windowActivated, &AppDelegate::handleWindowActivated);
    // Nothing of the autocomplete stays over the prompt panel, nor is asked for while it is up.
    connect(m_appState, &AppState::activationStateChanged, this, [this](AppState::AppActivationState state) {
        m_overlays->setPromptPanelShown(state == AppState::AppActivationState::activated);
    });

    m_overlays->createWindows();

    auto* promptView = new PromptView(m_appState, m_promptViewModel.get(), SystemColors::appColor());
    m_promptPanel =
        std::make_unique<FloatingPanel>(promptView, QRect(0, 0, 700, 120), [this] { promptPanelWillClose(); });

    if (Workspace* workspace = Platform::services().workspace.get()) {
        m_activateApplicationChangedNotificationObserver =
            connect(workspace, &Workspace::didActivateApplication, this, &AppDelegate::handleApplicationActivated);
    }
    m_axTextCursorLocationObserver =
        center.observe(NotificationName::cursorLocationUpdated(),
                       [this](const QVariantHash& userInfo) { handleCursorLocationUpdated(userInfo); });
    m_focusedElementObserver =
        center.observe(NotificationName::focusedElementChanged(),
                       [this](const QVariantHash& userInfo) { m_overlays->handleFocusedElementChanged(userInfo); });

    // The application the user is in when we start is followed at once, not only after the next switch:
    // otherwise typing there would show no overlay until the user left it and came back.
    observeFrontmostApplication();
}

void AppDelegate::observeFrontmostApplication()
{
    const std::optional<RunningApplication> frontmost = frontmostOtherApplication();
    if (!frontmost)
        return;
    m_axTextObserver = AXTextObserver::create(frontmost->processIdentifier);
    noteFocusedElement();
}

void AppDelegate::installMonitor(std::optional<EventMonitors::MonitorToken>& slot,
                                 quint64 mask,
                                 void (AppDelegate::*handler)(const MonitoredEvent&))
{
    EventMonitors* monitors = Platform::services().eventMonitors.get();
    if (!monitors)
        return;
    slot = monitors->addGlobalMonitorForEvents(
        mask, [this, handler](const MonitoredEvent& event) { (this->*handler)(event); });
}

void AppDelegate::teardown()
{
    m_axTextObserver.reset();
    m_closePromptWindowObserver.cancel();
    m_resizePromptWindowObserver.cancel();
    disconnect(m_activateApplicationChangedNotificationObserver);
    m_axTextCursorLocationObserver.cancel();
    m_focusedElementObserver.cancel();
    removeMonitor(m_globalKeyEventMonitor);
    removeMonitor(m_globalMouseEventMonitor);
    removeMonitor(m_globalScrollWheelMonitor);
    removeMonitor(m_globalKeyUpEventMonitor);
    removeMonitor(m_globalWindowActivatedMonitor);
}

void AppDelegate::removeMonitor(std::optional<EventMonitors::MonitorToken>& slot)
{
    if (!slot)
        return;
    if (EventMonitors* monitors = Platform::services().eventMonitors.get())
        monitors->removeMonitor(*slot);
    slot.reset();
}

void AppDelegate::showPromptPanel()
{
    m_appState->setActivationState(AppState::AppActivationState::activated);
    m_overlays->orderOut(Overlay::shortcutReminder);
    if (!m_promptPanel)
        return;
    const bool wasVisible = m_promptPanel->isVisible();
    placePromptPanel();
    m_promptPanel->show();
    m_promptPanel->raise();
    m_promptPanel->activateWindow();
    // The window manager maps the panel and hands it the keyboard meanwhile. Once our panel is up, the
    // field the user left counts as focused even though its toolkit has cleared that state already (the
    // hotkey's grab took the keyboard): asked before, the lookup would search the application's whole
    // tree for a focused object that is no longer marked so, in the way of every show.
    if (!wasVisible)
        noteFocusedElement();
}

void AppDelegate::noteFocusedElement()
{
    // On this desktop the hotkey's grab and then the panel take the keyboard from the user's window, whose
    // toolkit then no longer marks its field focused: the field is looked up when we start following an
    // application, and again as the panel shows, so the panel's context is read from it. A field that
    // cannot be found is the panel's business, not ours: nothing is logged.
    if (Accessibility* accessibility = Platform::services().accessibility.get())
        accessibility->copyAttributeValue(AX::systemWide(), AXNames::focusedUIElementAttribute());
}

void AppDelegate::placePromptPanel()
{
    const QRect available = UserScreen::availableArea();
    if (available.isEmpty())
        return;
    // Centred as the full panel would be: it grows downwards from its top edge and then still fits.
    const int fullHeight = qRound(PromptViewModel::height(PromptViewModel::ViewMode::full));
    m_promptPanelPlace = UserScreen::centredTopLeft(QSize(m_promptPanel->width(), fullHeight), available);
    m_promptPanel->move(*m_promptPanelPlace);
}

void AppDelegate::centerPromptPanel()
{
    const QRect available = UserScreen::availableArea();
    if (available.isEmpty())
        return;
    m_promptPanelPlace = UserScreen::centredTopLeft(m_promptPanel->size(), available);
    m_promptPanel->move(*m_promptPanelPlace);
}

void AppDelegate::togglePromptPanel()
{
    Log::line(lcApp(), QStringLiteral("Current activation state: ") + toString(m_appState->activationState()));
    if (m_appState->activationState() == AppState::AppActivationState::deactivated) {
        showPromptPanel();
        return;
    }
    closePromptPanel();
}

void AppDelegate::closePromptPanel()
{
    if (m_promptPanel)
        m_promptPanel->close();
    m_appState->setActivationState(AppState::AppActivationState::deactivated);
}

void AppDelegate::promptPanelWillClose()
{
    m_appState->setActivationState(AppState::AppActivationState::deactivated);
}

void AppDelegate::resizePromptPanel(const QVariantHash& userInfo)
{
    const std::optional<double> height = cgFloat(userInfo, QStringLiteral("height"));
    if (!height)
        return;
    const QVariant centeredEntry = userInfo.value(QStringLiteral("centered"));
    const bool centered = centeredEntry.typeId() == QMetaType::Bool && centeredEntry.toBool();
    if (!m_promptPanel)
        return;
    // Top-left coordinates: keeping the top edge where it was keeps the origin. Every new size goes to
    // the window system together with Qt's record of the position, which is stale for a while after each
    // show: the window manager reparents the panel before it places it, and Qt reads the corner meanwhile.
    // The record is set first to where the panel is: where the window server has it once it is on screen
    // (wherever the user dragged it), where it was placed until then.
    if (const std::optional<QPoint> place = promptPanelPlace(); place && *place != m_promptPanel->pos())
        m_promptPanel->move(*place);
    QRect frame = m_promptPanel->geometry();
    frame.setHeight(qRound(*height));
    // The content may have just shrunk (a reset hides the answer): its least height is worked out before
    // shrinking, else the one of the answer would hold the panel taller than asked. Growing comes first,
    // so that the window system is not asked for that least height on the way.
    QLayout* layout = m_promptPanel->layout();
    const bool growing = frame.height() >= m_promptPanel->height();
    if (layout && !growing)
        layout->activate();
    m_promptPanel->setGeometry(frame);
    if (layout && growing)
        layout->activate();
    if (centered)
        centerPromptPanel();
}

std::optional<QPoint> AppDelegate::promptPanelPlace()
{
    if (const Workspace* workspace = Platform::services().workspace.get()) {
        if (const std::optional<QRect> onScreen = workspace->frameOfOwnWindow(m_promptPanel->windowHandle())) {
            m_promptPanelPlace = onScreen->topLeft();
            return m_promptPanelPlace;
        }
    }
    // Not on screen yet (the window manager is still mapping it), or a platform that cannot tell.
    if (m_promptPanel->isVisible() && m_promptPanelPlace)
        return m_promptPanelPlace;
    return std::nullopt;
}

void AppDelegate::handleApplicationActivated(const RunningApplication& application)
{
    m_axTextObserver.reset();
    m_overlays->orderOut(Overlay::shortcutReminder);
    m_overlays->dismissAutocomplete();
    m_overlays->forgetFocusedElement(application.processIdentifier);
    Log::line(lcApp(),
              QStringLiteral("🟡 Activated app: ") + application.localizedName.value_or(QStringLiteral("Unknown")));

    const std::optional<RunningApplication> frontmost = frontmostOtherApplication();
    if (!frontmost)
        return;
    closePromptPanel();
    observeFrontmostApplication();
}

void AppDelegate::handleScrollWheel(const MonitoredEvent& event)
{
    handleMouseDown(event);
}

void AppDelegate::handleKeyDown(const MonitoredEvent& event)
{
    m_overlays->handleKeyDown(event);
}

void AppDelegate::handleKeyUp(const MonitoredEvent& event)
{
    m_overlays->handleKeyUp(event);
}

void AppDelegate::handleWindowActivated(const MonitoredEvent& event)
{
    m_overlays->handleWindowActivated(event);
}

void AppDelegate::handleMouseDown(const MonitoredEvent& event)
{
    m_overlays->handleMouseDown(event);
}

void AppDelegate::handleCursorLocationUpdated(const QVariantHash& userInfo)
{
    m_overlays->handleCursorLocationUpdated(userInfo);
}

void AppDelegate::hideWindow(Overlay overlay)
{
    m_overlays->orderOut(overlay);
}

#include "app/OverlayController.h"

#include "accessibility/AXUIElementAttributes.h"
#include "app/UserInfoValue.h"
#include "autocomplete/AutocompleteViewModel.h"
#include "autocomplete/views/AutocompleteView.h"
#include "autocomplete/views/AutocompleteWindowController.h"
#include "autocomplete/views/NonActivatingFloatingPanel.h"
#include "autocomplete/views/ShortcutReminderWindowController.h"
#include "platform/AXNames.h"
#include "platform/KeyCodes.h"
#include "signals/NotificationCenter.h"
#include "signals/NotificationName.h"

#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

using UserInfoValue::cgFloat;

bool isDismissingKey(int keyCode)
{
    switch (keyCode) {
    case KeyCodes::escape:
    case KeyCodes::returnKey:
    case KeyCodes::deleteKey:
    case KeyCodes::rightArrow:
    case KeyCodes::leftArrow:
    case KeyCodes::upArrow:
    case KeyCodes::downArrow:
        return true;
    default:
        return false;
    }
}

bool holds(const MonitoredEvent& event, quint64 flag)
{
    return (event.modifierFlags & flag) != 0;
}

constexpr quint64 anyModifier =
    ModifierFlag::shift | ModifierFlag::option | ModifierFlag::control | ModifierFlag::command;

// One user-perceived character: a single scalar below 128, or carriage return + line feed.
bool isAscii(const QString& character)
{
    if (character == QStringLiteral("\r\n"))
        return true;
    const QList<uint> scalars = character.toUcs4();
    return scalars.size() == 1 && scalars.constFirst() < 128;
}

QStringList userPerceivedCharacters(const QString& text)
{
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        characters.append(text.mid(start, end - start));
        start = end;
    }
    return characters;
}

bool isTextRole(const QString& role)
{
    return role == QStringLiteral("AXTextArea") || role == QStringLiteral("AXTextField");
}

// The role of the system-wide focused element; none when nothing is focused.
std::optional<QString> focusedElementRole()
{
    const std::optional<AXUIElement> focused = AX::focusedElement();
    if (!focused)
        return std::nullopt;
    return AX::stringAttribute(*focused, AXNames::roleAttribute()).valueOr(QString());
}

} // namespace

OverlayController::OverlayController(AutocompleteViewModel* autocompleteViewModel, QObject* parent)
    : QObject(parent)
    , m_autocompleteViewModel(autocompleteViewModel)
{ }

OverlayController::~OverlayController() = default;

void OverlayController::createWindows()
{
    m_shortcutReminderWindowController = std::make_unique<ShortcutReminderWindowController>();

    auto autocompletePanel =
        std::make_unique<NonActivatingFloatingPanel>(AutocompleteWindowController::identifier(), QRect(0, 0, 60, 25));
    autocompletePanel->setContentView(
        new AutocompleteView(m_autocompleteViewModel, QStringLiteral("..."), QColor::fromRgb(147, 147, 147)));
    m_autocompleteWindowController = std::make_unique<AutocompleteWindowController>(std::move(autocompletePanel));
}

void OverlayController::handleKeyDown(const MonitoredEvent& event)
{
    const bool isReturn = event.keyCode == KeyCodes::returnKey;
    m_isShortcutReminderPanelOpen = isReturn;
    if (isReturn)
        m_isAutocompletePanelOpen = false;
    else
        orderOut(Overlay::shortcutReminder);

    if (isDismissingKey(event.keyCode))
        dismissAutocomplete();
    else if (!(holds(event, ModifierFlag::command) && holds(event, ModifierFlag::control)))
        m_isAutocompletePanelOpen = true;

    // Only the plain Tab accepts: the one the grab takes from the application. With Shift, Option, Control
    // or Command it belongs to the application or the window manager, and reaches it untouched.
    if (event.keyCode == KeyCodes::tab && !holds(event, anyModifier)) {
        if (m_suggestionWindow && event.windowNumber != *m_suggestionWindow) {
            dismissAutocomplete();
            return;
        }
        NotificationCenter::defaultCenter().post(NotificationName::acceptAutocompleteSuggestion());
        QTimer::singleShot(kHideAutocompleteAfterTabMs, this, [this] { orderOut(Overlay::autocomplete); });
    }
}

void OverlayController::handleKeyUp(const MonitoredEvent& event)
{
    if (isDismissingKey(event.keyCode) || event.keyCode == KeyCodes::tab) {
        dismissAutocomplete();
        return;
    }
    if (holds(event, ModifierFlag::command) || holds(event, ModifierFlag::control))
        return;
    if (m_promptPanelShown)
        return;
    const QString text = event.charactersIgnoringModifiers;
    if (text.isEmpty())
        return;
    for (const QString& character : userPerceivedCharacters(text)) {
        if (!m_autoCompleteEnabled.wrappedValue() || !isAscii(character))
            continue;
        const QVariant focused =
            m_lastProcessedFocusedElement ? QVariant::fromValue(*m_lastProcessedFocusedElement) : QVariant();
        m_suggestionWindow = event.windowNumber;
        NotificationCenter::defaultCenter().post(NotificationName::getAutocompleteSuggestion(),
                                                 {{QStringLiteral("axFocused"), focused}});
    }
}

void OverlayController::handleMouseDown(const MonitoredEvent&)
{
    orderOut(Overlay::shortcutReminder);
    dismissAutocomplete();
    m_isAutocompletePanelOpen = false;
    m_isShortcutReminderPanelOpen = false;
}

void OverlayController::handleWindowActivated(const MonitoredEvent&)
{
    // As a click elsewhere: both overlays go with the suggestion, and none shows until the next key.
    handleMouseDown(MonitoredEvent());
}

void OverlayController::setPromptPanelShown(bool shown)
{
    m_promptPanelShown = shown;
    if (shown)
        dismissAutocomplete();
}

bool OverlayController::keepsSuggestion()
{
    if (m_autocompleteViewModel->suggestionFitsField())
        return true;
    dismissAutocomplete();
    return false;
}

void OverlayController::handleCursorLocationUpdated(const QVariantHash& userInfo)
{
    const std::optional<double> x = cgFloat(userInfo, QStringLiteral("cursorX"));
    const std::optional<double> y = cgFloat(userInfo, QStringLiteral("cursorY"));
    const QVariant element = userInfo.value(QStringLiteral("focusedElement"));
    if (!x || !y || element.metaType() != QMetaType::fromType<AXUIElement>())
        return;
    if (*x > 0 && *y > 0) {
        m_lastKnownCursorLocInFocusedElement = QPointF(*x, *y);
        m_lastKnownCursorHeight = cgFloat(userInfo, QStringLiteral("cursorHeight"));
    }
    m_lastProcessedFocusedElement = element.value<AXUIElement>();
    if (!m_lastKnownCursorLocInFocusedElement)
        return;
    const QPointF location = *m_lastKnownCursorLocInFocusedElement;

    if (m_isShortcutReminderPanelOpen && !m_isAutocompletePanelOpen) {
        const std::optional<QString> role = focusedElementRole();
        if (!role)
            return;
        if (isTextRole(*role)) {
            if (m_shortcutReminderEnabled.wrappedValue() && m_shortcutReminderWindowController)
                m_shortcutReminderWindowController->showPanel(
                    false, ShortcutReminderWindowController::identifier(), location, m_lastKnownCursorHeight);
            QTimer::singleShot(kHideShortcutReminderMs, this, [this] { orderOut(Overlay::shortcutReminder); });
        }
    }

    if (m_isAutocompletePanelOpen && !m_isShortcutReminderPanelOpen) {
        const std::optional<QString> role = focusedElementRole();
        if (!role || !isTextRole(*role))
            return;
        if (m_promptPanelShown || !keepsSuggestion())
            return;
        if (m_autoCompleteEnabled.wrappedValue() && m_autocompleteWindowController)
            m_autocompleteWindowController->showPanel(
                false, AutocompleteWindowController::identifier(), location, m_lastKnownCursorHeight);
    }
}

void OverlayController::orderOut(Overlay overlay)
{
    WindowController* controller = nullptr;
    if (overlay == Overlay::shortcutReminder)
        controller = m_shortcutReminderWindowController.get();
    else
        controller = m_autocompleteWindowController.get();
    if (controller && controller->window())
        controller->window()->orderOut();
}

void OverlayController::dismissAutocomplete()
{
    orderOut(Overlay::autocomplete);
    NotificationCenter::defaultCenter().post(NotificationName::cancelAutoComplete());
}

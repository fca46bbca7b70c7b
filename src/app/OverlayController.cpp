#include "app/OverlayController.h"

#include "accessibility/AXUIElementAttributes.h"
#include "app/UserInfoValue.h"
#include "autocomplete/AutocompleteViewModel.h"
#include "autocomplete/views/AutocompleteView.h"
#include "autocomplete/views/AutocompleteWindowController.h"
#include "autocomplete/views/NonActivatingFloatingPanel.h"
#include "autocomplete/views/ShortcutReminderWindowController.h"
#include "platform/AXNames.h"
#include "platform/Accessibility.h"
#include "platform/HotkeyFacility.h"
#include "platform/KeyCodes.h"
#include "platform/Platform.h"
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

// A plain Tab accepts; AltGr counts as a modifier here, the lock keys (Caps Lock, Num Lock) do not.
constexpr quint64 anyModifier =
    ModifierFlag::shift | ModifierFlag::option | ModifierFlag::control | ModifierFlag::command | ModifierFlag::altGraph;
// A key typed with one of these is a shortcut, never text.
constexpr quint64 shortcutModifiers = ModifierFlag::command | ModifierFlag::option | ModifierFlag::control;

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
{
    connect(m_autocompleteViewModel,
            &AutocompleteViewModel::autocompleteResponseChanged,
            this,
            &OverlayController::suggestionChanged);
    connect(m_autocompleteViewModel,
            &AutocompleteViewModel::sendViewStateChanged,
            this,
            &OverlayController::suggestionChanged);
}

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
    m_heldKeys.insert(event.keyCode);
    if (holds(event, shortcutModifiers))
        m_shortcutKeys.insert(event.keyCode);
    else if (!event.isARepeat)
        m_shortcutKeys.remove(event.keyCode);
    // The text changes that follow belong to this key, and it asks for them when it comes up.
    m_lateTextDeadline = QDeadlineTimer();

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

    // Only the plain Tab accepts, and only a suggestion on show: the Tab the grab takes from the application.
    // With a modifier it belongs to the application or the window manager, and with nothing on show it is
    // the application's own Tab; either way it reaches the application untouched.
    if (event.keyCode != KeyCodes::tab || holds(event, anyModifier) || !m_autocompleteViewModel->suggestionOnShow())
        return;
    const bool sameWindow = !m_suggestionWindow || event.windowNumber == *m_suggestionWindow;
    const bool sameField =
        m_lastProcessedFocusedElement && *m_lastProcessedFocusedElement == m_autocompleteViewModel->requestedElement();
    // Only a press the grab took accepts: one that came before it (the suggestion shown as the key went
    // down) has typed its tab into the application already. Asking also has the hold take the press before
    // the accept lets the grab go.
    HotkeyFacility* const hotkeys = Platform::services().hotkeys.get();
    if (!sameWindow || !sameField || (hotkeys && !hotkeys->tookPress(KeyCodes::tab))) {
        dismissAutocomplete();
        return;
    }
    NotificationCenter::defaultCenter().post(NotificationName::acceptAutocompleteSuggestion());
    QTimer::singleShot(kHideAutocompleteAfterTabMs, this, [this] { orderOut(Overlay::autocomplete); });
}

void OverlayController::handleKeyUp(const MonitoredEvent& event)
{
    m_heldKeys.remove(event.keyCode);
    const bool typedWithShortcutModifier = m_shortcutKeys.remove(event.keyCode);
    if (isDismissingKey(event.keyCode) || event.keyCode == KeyCodes::tab) {
        dismissAutocomplete();
        return;
    }
    if (typedWithShortcutModifier || holds(event, shortcutModifiers))
        return;
    if (m_promptPanelShown)
        return;
    const QString text = event.charactersIgnoringModifiers;
    if (text.isEmpty())
        return;
    for (const QString& character : userPerceivedCharacters(text)) {
        if (!m_autoCompleteEnabled.wrappedValue() || !isAscii(character))
            continue;
        askForSuggestion(event);
    }
}

bool OverlayController::belongsTo(const AXUIElement& element, qint32 processIdentifier) const
{
    return processIdentifier > 0 && Platform::accessibility().getPid(element) == processIdentifier;
}

void OverlayController::askForSuggestion(const MonitoredEvent& key)
{
    m_suggestionWindow = key.windowNumber;
    m_suggestionProcess = key.windowProcessIdentifier;
    m_lateTextDeadline.setRemainingTime(kLateTextMs);
    // The field must be the one the key went to: a field of an application behind, or one that lost the
    // focus, would send its text for a window it is not in. Without a field (no accessibility there, or
    // none reported yet since the window came to the front) nothing is asked.
    if (!m_lastProcessedFocusedElement || !belongsTo(*m_lastProcessedFocusedElement, key.windowProcessIdentifier))
        return;
    NotificationCenter::defaultCenter().post(
        NotificationName::getAutocompleteSuggestion(),
        {{QStringLiteral("axFocused"), QVariant::fromValue(*m_lastProcessedFocusedElement)}});
}

void OverlayController::askAgainForLateText(const AXUIElement& element)
{
    if (m_lateTextDeadline.hasExpired() || !m_heldKeys.isEmpty() || m_promptPanelShown
        || !m_autoCompleteEnabled.wrappedValue() || !belongsTo(element, m_suggestionProcess)
        || m_autocompleteViewModel->isAskedFor(element))
        return;
    NotificationCenter::defaultCenter().post(NotificationName::getAutocompleteSuggestion(),
                                             {{QStringLiteral("axFocused"), QVariant::fromValue(element)}});
}

void OverlayController::handleMouseDown(const MonitoredEvent&)
{
    orderOut(Overlay::shortcutReminder);
    dismissAutocomplete();
    m_isAutocompletePanelOpen = false;
    m_isShortcutReminderPanelOpen = false;
}

void OverlayController::handleWindowActivated(const MonitoredEvent& event)
{
    // As a click elsewhere: both overlays go with the suggestion, and none shows until the next key.
    handleMouseDown(MonitoredEvent());
    forgetFocusedElement(event.windowProcessIdentifier);
}

void OverlayController::handleFocusedElementChanged(const QVariantHash& userInfo)
{
    const QVariant entry = userInfo.value(QStringLiteral("focusedElement"));
    const AXUIElement focused =
        entry.metaType() == QMetaType::fromType<AXUIElement>() ? entry.value<AXUIElement>() : AXUIElement();
    if (focused.isNull() || focused != m_autocompleteViewModel->requestedElement())
        dismissAutocomplete();
    // A toolkit announces the focus of a field again when it gets the keyboard back: not a move.
    if (!m_lastProcessedFocusedElement || focused.isNull() || focused != *m_lastProcessedFocusedElement)
        forgetFocusedElement();
}

void OverlayController::forgetFocusedElement(qint32 keptForProcess)
{
    const std::optional<AXUIElement> field = std::exchange(m_lastProcessedFocusedElement, std::nullopt);
    if (!field || !belongsTo(*field, keptForProcess))
        return;
    const AXAttributeResult focused =
        Platform::accessibility().copyAttributeValue(AX::systemWide(), AXNames::focusedUIElementAttribute());
    if (focused.value && focused.value->asElement() == field)
        m_lastProcessedFocusedElement = field;
}

void OverlayController::setPromptPanelShown(bool shown)
{
    m_promptPanelShown = shown;
    // Keys let go while the panel had the keyboard were not seen.
    m_heldKeys.clear();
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

bool OverlayController::mayShowAutocomplete() const
{
    return m_isAutocompletePanelOpen && !m_isShortcutReminderPanelOpen && !m_promptPanelShown
        && m_lastKnownCursorLocInFocusedElement && m_autocompleteWindowController
        && m_autoCompleteEnabled.wrappedValue();
}

void OverlayController::suggestionChanged()
{
    const AutocompleteViewModel* vm = m_autocompleteViewModel;
    if (!vm->hasSuggestion()) {
        if (vm->sendViewState() != ViewState::loading())
            orderOut(Overlay::autocomplete);
        return;
    }
    if (vm->suggestionOnShow() || !mayShowAutocomplete() || !m_lastProcessedFocusedElement
        || *m_lastProcessedFocusedElement != vm->requestedElement())
        return;
    m_autocompleteWindowController->showPanel(false,
                                              AutocompleteWindowController::identifier(),
                                              *m_lastKnownCursorLocInFocusedElement,
                                              m_lastKnownCursorHeight);
    m_autocompleteViewModel->setSuggestionOnShow(true);
}

void OverlayController::handleCursorLocationUpdated(const QVariantHash& userInfo)
{
    const std::optional<double> x = cgFloat(userInfo, QStringLiteral("cursorX"));
    const std::optional<double> y = cgFloat(userInfo, QStringLiteral("cursorY"));
    const QVariant element = userInfo.value(QStringLiteral("focusedElement"));
    if (!x || !y || element.metaType() != QMetaType::fromType<AXUIElement>())
        return;
    const AXUIElement reported = element.value<AXUIElement>();
    const bool focusChanged = userInfo.value(QStringLiteral("focusChanged")).toBool();
    if (*x > 0 && *y > 0) {
        m_lastKnownCursorLocInFocusedElement = QPointF(*x, *y);
        m_lastKnownCursorHeight = cgFloat(userInfo, QStringLiteral("cursorHeight"));
    }
    // A suggestion belongs to its field: the focus, or a caret, in another element takes it away (a toolkit
    // may tell the new field's caret before its focus).
    const AXUIElement requested = m_autocompleteViewModel->requestedElement();
    if ((focusChanged && m_lastProcessedFocusedElement && *m_lastProcessedFocusedElement != reported)
        || (!requested.isNull() && requested != reported))
        dismissAutocomplete();
    m_lastProcessedFocusedElement = reported;
    if (!focusChanged && keepsSuggestion())
        askAgainForLateText(reported);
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

    if (mayShowAutocomplete()) {
        const std::optional<QString> role = focusedElementRole();
        if (!role || !isTextRole(*role))
            return;
        AutocompleteViewModel* vm = m_autocompleteViewModel;
        // Nothing to show for this field (no request running, no suggestion): no empty overlay.
        if ((!vm->hasSuggestion() && vm->sendViewState() != ViewState::loading()) || reported != vm->requestedElement())
            return;
        m_autocompleteWindowController->showPanel(
            false, AutocompleteWindowController::identifier(), location, m_lastKnownCursorHeight);
        if (vm->hasSuggestion() && reported == vm->requestedElement())
            vm->setSuggestionOnShow(true);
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
    if (overlay == Overlay::autocomplete)
        m_autocompleteViewModel->setSuggestionOnShow(false);
}

void OverlayController::dismissAutocomplete()
{
    orderOut(Overlay::autocomplete);
    NotificationCenter::defaultCenter().post(NotificationName::cancelAutoComplete());
}

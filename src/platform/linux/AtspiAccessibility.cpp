#include "AtspiAccessibility.h"

#include "AccessibilityBus.h"
#include "AtspiElement.h"
#include "AtspiEventHub.h"
#include "AtspiObserver.h"
#include "GErrorSlot.h"
#include "GObjectPtr.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <atspi/atspi.h>
#include <functional>

namespace {

// A hung application must not freeze the GUI thread for long; a starting one may take a while.
constexpr int callTimeoutMs = 1500;
constexpr int startupTimeoutMs = 15000;
// The fallback search for the focused element looks at no more objects than this.
constexpr int searchBudget = 3000;
constexpr int maximumChildren = 2000;

const QString kRole = QStringLiteral("AXRole");
const QString kValue = QStringLiteral("AXValue");
const QString kTitle = QStringLiteral("AXTitle");
const QString kPosition = QStringLiteral("AXPosition");
const QString kSize = QStringLiteral("AXSize");
const QString kChildren = QStringLiteral("AXChildren");
const QString kWindows = QStringLiteral("AXWindows");
const QString kFocusedWindow = QStringLiteral("AXFocusedWindow");
const QString kFocusedElement = QStringLiteral("AXFocusedUIElement");
const QString kIdentifier = QStringLiteral("AXIdentifier");

struct FreeRect
{
    void operator()(AtspiRect* rect) const { g_free(rect); }
};

QString takeString(gchar* text)
{
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

AXAttributeResult ok(AXAttributeValue value)
{
    return {AXError::success, std::move(value)};
}
AXAttributeResult failure(AXError error)
{
    return {error, std::nullopt};
}

bool hasState(AtspiAccessible* object, AtspiStateType state)
{
    GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), state);
}

std::optional<QRectF> extentsOf(AtspiAccessible* object)
{
    GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(object));
    if (!component)
        return std::nullopt;
    GErrorSlot error;
    std::unique_ptr<AtspiRect, FreeRect> rect(
        atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.out()));
    if (error.failed() || !rect)
        return std::nullopt;
    return QRectF(rect->x, rect->y, rect->width, rect->height);
}

std::optional<QRectF> characterExtents(AtspiText* text, int offset)
{
    GErrorSlot error;
    std::unique_ptr<AtspiRect, FreeRect> rect(
        atspi_text_get_character_extents(text, offset, ATSPI_COORD_TYPE_SCREEN, error.out()));
    if (error.failed() || !rect)
        return std::nullopt;
    // Some toolkits answer 0x0 at 0,0 for what they cannot place (an empty Qt field): that is no answer.
    if (rect->x == 0 && rect->y == 0 && rect->width == 0 && rect->height == 0)
        return std::nullopt;
    return QRectF(rect->x, rect->y, rect->width, rect->height);
}

std::optional<QString> textOf(AtspiText* text, int start, int end)
{
    GErrorSlot error;
    gchar* raw = atspi_text_get_text(text, start, end, error.out());
    if (error.failed()) {
        g_free(raw);
        return std::nullopt;
    }
    return takeString(raw);
}

std::optional<CFRange> selectedRange(AtspiText* text)
{
    GErrorSlot error;
    const int selections = atspi_text_get_n_selections(text, error.out());
    if (!error.failed() && selections > 0) {
        GErrorSlot selectionError;
        AtspiRange* range = atspi_text_get_selection(text, 0, selectionError.out());
        if (!selectionError.failed() && range && range->end_offset > range->start_offset) {
            const CFRange result{range->start_offset, range->end_offset - range->start_offset};
            g_free(range);
            return result;
        }
        g_free(range);
    }
    GErrorSlot caretError;
    const int caret = atspi_text_get_caret_offset(text, caretError.out());
    if (caretError.failed() || caret < 0)
        return std::nullopt;
    return CFRange{caret, 0};
}

QWindow* topLevelOf(QWindow* window)
{
    while (window && window->parent())
        window = window->parent();
    return window;
}

// A window's identifier is the object name of its top-level widget, or of the window itself.
QString identifierOf(QWindow* window)
{
    if (!window)
        return {};
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (const QWidget* widget : widgets) {
            if (widget->windowHandle() == window && !widget->objectName().isEmpty())
                return widget->objectName();
        }
    }
    return window->objectName();
}

QList<QWindow*> ownTopLevelWindows()
{
    QList<QWindow*> windows;
    const QWindowList all = QGuiApplication::topLevelWindows();
    for (QWindow* window : all) {
        if (window->isVisible())
            windows.append(window);
    }
    return windows;
}

} // namespace

AtspiAccessibility::AtspiAccessibility()
{
    // 0: initialized now; 1: already initialized (by another instance): both usable.
    const int status = atspi_init();
    m_available = status == 0 || status == 1;
    if (!m_available)
        return;
    atspi_set_timeout(callTimeoutMs, startupTimeoutMs);
    m_hub = new AtspiEventHub(QCoreApplication::instance());
}

AtspiAccessibility::~AtspiAccessibility()
{
    delete m_hub.data();
}

AXUIElement AtspiAccessibility::createSystemWide()
{
    return AtspiElement::systemWide();
}

AXUIElement AtspiAccessibility::createApplication(qint32 pid)
{
    return AtspiElement::application(pid);
}

bool AtspiAccessibility::isProcessTrustedWithOptions(bool) const
{
    // Nothing to prompt for: the switch is the desktop's, turned on from the permission pane's stand-in.
    return m_available && AccessibilityBus::isEnabled().value_or(false);
}

AXObserverCreateResult AtspiAccessibility::observerCreate(qint32 pid)
{
    if (!m_available || !m_hub)
        return {AXError::apiDisabled, nullptr};
    if (pid <= 0)
        return {AXError::illegalArgument, nullptr};
    auto observer = std::make_unique<AtspiObserver>(pid);
    m_hub->addObserver(observer.get());
    return {AXError::success, std::move(observer)};
}

AXAttributeResult AtspiAccessibility::copyAttributeValue(const AXUIElement& element, const QString& attribute)
{
    const auto* ref = element.ref<AtspiElement>();
    if (!ref)
        return failure(AXError::invalidUIElement);
    switch (ref->kind()) {
    case AtspiElement::Kind::ownApplication:
        return readOwnApplication(attribute);
    case AtspiElement::Kind::ownWindow:
        return ref->window() ? readOwnWindow(ref->window(), attribute) : failure(AXError::invalidUIElement);
    case AtspiElement::Kind::systemWide:
        return m_available ? readSystemWide(attribute) : failure(AXError::apiDisabled);
    case AtspiElement::Kind::application:
        return m_available ? readApplication(ref->pid(), attribute) : failure(AXError::apiDisabled);
    case AtspiElement::Kind::accessible:
        return readAccessible(ref->object(), ref->pid(), attribute);
    }
    return failure(AXError::failure);
}

AXAttributeResult AtspiAccessibility::readSystemWide(const QString& attribute)
{
    if (attribute == kFocusedElement) {
        const AXUIElement focused = focusedElement();
        return focused ? ok(AXAttributeValue::fromElement(focused)) : failure(AXError::noValue);
    }
    if (attribute == kRole)
        return ok(AXAttributeValue::fromString(QStringLiteral("AXSystemWide")));
    return failure(AXError::attributeUnsupported);
}

AXUIElement AtspiAccessibility::focusedElement()
{
    if (!m_hub)
        return {};
    const AXUIElement tracked = m_hub->lastFocused();
    if (const auto* ref = tracked.ref<AtspiElement>()) {
        GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(ref->object()));
        const bool alive = states && !atspi_state_set_contains(states.get(), ATSPI_STATE_DEFUNCT);
        if (alive && atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
            return tracked;
        // While one of our windows has the keyboard (the prompt panel), the element the user left stays
        // the focused one, as it would behind a panel that does not take the focus. Its toolkit has
        // cleared its focused state, but not its text or selection.
        if (alive && QGuiApplication::focusWindow())
            return tracked;
    }
    return searchFocusedElement();
}

AXUIElement AtspiAccessibility::searchFocusedElement()
{
    // No focus event seen yet (we started after the user focused the field), or it went stale:
    // look for the focused object in the active windows of the other applications.
    GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return {};
    const qint32 ownPid = static_cast<qint32>(QCoreApplication::applicationPid());
    int budget = searchBudget;
    std::function<AtspiAccessible*(AtspiAccessible*)> search = [&](AtspiAccessible* object) -> AtspiAccessible* {
        if (--budget < 0)
            return nullptr;
        if (hasState(object, ATSPI_STATE_FOCUSED))
            return static_cast<AtspiAccessible*>(g_object_ref(object));
        GErrorSlot error;
        const int count = std::min(atspi_accessible_get_child_count(object, error.out()), maximumChildren);
        for (int i = 0; i < count && budget > 0; ++i) {
            GObjectPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(object, i, nullptr));
            if (!child || !hasState(child.get(), ATSPI_STATE_SHOWING))
                continue;
            if (AtspiAccessible* found = search(child.get()))
                return found;
        }
        return nullptr;
    };
    GErrorSlot error;
    const int apps = atspi_accessible_get_child_count(desktop.get(), error.out());
    for (int a = 0; a < apps; ++a) {
        GObjectPtr<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), a, nullptr));
        if (!app)
            continue;
        const qint32 pid = m_hub->pidOf(app.get());
        if (pid == 0 || pid == ownPid)
            continue;
        const int windows = std::min(atspi_accessible_get_child_count(app.get(), nullptr), maximumChildren);
        for (int w = 0; w < windows; ++w) {
            GObjectPtr<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, nullptr));
            if (!window || !hasState(window.get(), ATSPI_STATE_ACTIVE))
                continue;
            GObjectPtr<AtspiAccessible> found(search(window.get()));
            if (found) {
                const AXUIElement element = AtspiElement::accessible(found.get(), pid);
                m_hub->rememberFocused(element, pid);
                return element;
            }
        }
    }
    return {};
}

AtspiAccessible* AtspiAccessibility::applicationObject(qint32 pid)
{
    GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop || !m_hub)
        return nullptr;
    const int apps = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (int a = 0; a < apps; ++a) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop.get(), a, nullptr);
        if (app && m_hub->pidOf(app) == pid)
            return app;
        if (app)
            g_object_unref(app);
    }
    return nullptr;
}

AXAttributeResult AtspiAccessibility::readApplication(qint32 pid, const QString& attribute)
{
    if (attribute == kRole)
        return ok(AXAttributeValue::fromString(QStringLiteral("AXApplication")));
    if (attribute == kFocusedElement) {
        const AXUIElement focused = focusedElement();
        const auto* ref = focused.ref<AtspiElement>();
        return ref && ref->pid() == pid ? ok(AXAttributeValue::fromElement(focused)) : failure(AXError::noValue);
    }
    GObjectPtr<AtspiAccessible> app(applicationObject(pid));
    if (!app)
        return failure(AXError::cannotComplete);
    if (attribute == kTitle)
        return ok(AXAttributeValue::fromString(takeString(atspi_accessible_get_name(app.get(), nullptr))));
    if (attribute == kWindows || attribute == kChildren) {
        QList<AXUIElement> windows;
        const int count = std::min(atspi_accessible_get_child_count(app.get(), nullptr), maximumChildren);
        for (int i = 0; i < count; ++i) {
            GObjectPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(app.get(), i, nullptr));
            if (child)
                windows.append(AtspiElement::accessible(child.get(), pid));
        }
        return ok(AXAttributeValue::fromElements(windows));
    }
    if (attribute == kFocusedWindow) {
        // The window holding the focused element: its ancestor right below the application.
        const AXUIElement focused = focusedElement();
        const auto* ref = focused.ref<AtspiElement>();
        if (ref && ref->pid() == pid) {
            GObjectPtr<AtspiAccessible> current(static_cast<AtspiAccessible*>(g_object_ref(ref->object())));
            for (int depth = 0; depth < 100; ++depth) {
                GObjectPtr<AtspiAccessible> parent(atspi_accessible_get_parent(current.get(), nullptr));
                if (!parent)
                    break;
                if (atspi_accessible_get_role(parent.get(), nullptr) == ATSPI_ROLE_APPLICATION)
                    return ok(AXAttributeValue::fromElement(AtspiElement::accessible(current.get(), pid)));
                current.swap(parent);
            }
        }
        const int count = std::min(atspi_accessible_get_child_count(app.get(), nullptr), maximumChildren);
        for (int i = 0; i < count; ++i) {
            GObjectPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(app.get(), i, nullptr));
            if (child && hasState(child.get(), ATSPI_STATE_ACTIVE))
                return ok(AXAttributeValue::fromElement(AtspiElement::accessible(child.get(), pid)));
        }
        return failure(AXError::noValue);
    }
    return failure(AXError::attributeUnsupported);
}

QString AtspiAccessibility::roleOf(AtspiAccessible* object)
{
    GErrorSlot error;
    const AtspiRole role = atspi_accessible_get_role(object, error.out());
    if (error.failed())
        return {};
    switch (role) {
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
        return hasState(object, ATSPI_STATE_MULTI_LINE) ? QStringLiteral("AXTextArea") : QStringLiteral("AXTextField");
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_DOCUMENT_TEXT:
        // Web pages and documents: text one can type into is a text area, other text only text.
        if (hasState(object, ATSPI_STATE_EDITABLE))
            return hasState(object, ATSPI_STATE_SINGLE_LINE) ? QStringLiteral("AXTextField")
                                                             : QStringLiteral("AXTextArea");
        return QStringLiteral("AXStaticText");
    case ATSPI_ROLE_PASSWORD_TEXT:
        return QStringLiteral("AXTextField");
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
        return QStringLiteral("AXStaticText");
    case ATSPI_ROLE_HEADER:
    case ATSPI_ROLE_COLUMN_HEADER:
    case ATSPI_ROLE_ROW_HEADER:
        return QStringLiteral("AXHeader");
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_SECTION:
        return QStringLiteral("AXGroup");
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_TREE_TABLE:
        return QStringLiteral("AXOutline");
    case ATSPI_ROLE_TABLE:
        return QStringLiteral("AXTable");
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
        return QStringLiteral("AXList");
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
        return QStringLiteral("AXWindow");
    case ATSPI_ROLE_APPLICATION:
        return QStringLiteral("AXApplication");
    case ATSPI_ROLE_PUSH_BUTTON:
        return QStringLiteral("AXButton");
    case ATSPI_ROLE_CHECK_BOX:
        return QStringLiteral("AXCheckBox");
    case ATSPI_ROLE_RADIO_BUTTON:
        return QStringLiteral("AXRadioButton");
    case ATSPI_ROLE_COMBO_BOX:
        return QStringLiteral("AXComboBox");
    case ATSPI_ROLE_MENU:
        return QStringLiteral("AXMenu");
    case ATSPI_ROLE_MENU_ITEM:
        return QStringLiteral("AXMenuItem");
    case ATSPI_ROLE_MENU_BAR:
        return QStringLiteral("AXMenuBar");
    case ATSPI_ROLE_SCROLL_PANE:
        return QStringLiteral("AXScrollArea");
    case ATSPI_ROLE_DOCUMENT_WEB:
        return QStringLiteral("AXWebArea");
    case ATSPI_ROLE_LINK:
        return QStringLiteral("AXLink");
    case ATSPI_ROLE_IMAGE:
        return QStringLiteral("AXImage");
    case ATSPI_ROLE_SLIDER:
        return QStringLiteral("AXSlider");
    default:
        return takeString(atspi_accessible_get_role_name(object, nullptr));
    }
}

AXAttributeResult AtspiAccessibility::readAccessible(AtspiAccessible* object, qint32 pid, const QString& attribute)
{
    if (!object)
        return failure(AXError::invalidUIElement);
    if (attribute == kRole) {
        const QString role = roleOf(object);
        return role.isEmpty() ? failure(AXError::invalidUIElement) : ok(AXAttributeValue::fromString(role));
    }
    if (attribute == kTitle) {
        GErrorSlot error;
        const QString name = takeString(atspi_accessible_get_name(object, error.out()));
        return error.failed() ? failure(AXError::invalidUIElement) : ok(AXAttributeValue::fromString(name));
    }
    if (attribute == kPosition || attribute == kSize) {
        const std::optional<QRectF> rect = extentsOf(object);
        if (!rect)
            return failure(AXError::attributeUnsupported);
        return ok(attribute == kPosition ? AXAttributeValue::fromPoint(rect->topLeft())
                                         : AXAttributeValue::fromSize(rect->size()));
    }
    if (attribute == kChildren) {
        QList<AXUIElement> children;
        GErrorSlot error;
        const int count = std::min(atspi_accessible_get_child_count(object, error.out()), maximumChildren);
        if (error.failed())
            return failure(AXError::invalidUIElement);
        for (int i = 0; i < count; ++i) {
            GObjectPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(object, i, nullptr));
            if (child)
                children.append(AtspiElement::accessible(child.get(), pid));
        }
        return ok(AXAttributeValue::fromElements(children));
    }
    if (attribute == QStringLiteral("AXPlaceholderValue")) {
        // GTK names it in an object attribute; Qt gives a line edit's placeholder as its description.
        GHashTable* attributes = atspi_accessible_get_attributes(object, nullptr);
        if (attributes) {
            const auto* placeholder = static_cast<const gchar*>(g_hash_table_lookup(attributes, "placeholder-text"));
            const QString text = QString::fromUtf8(placeholder);
            g_hash_table_unref(attributes);
            if (placeholder)
                return ok(AXAttributeValue::fromString(text));
        }
        // Asked of the application object: a child answers with nothing the first time it is asked.
        GObjectPtr<AtspiAccessible> application(atspi_accessible_get_application(object, nullptr));
        const QString toolkit =
            application ? takeString(atspi_accessible_get_toolkit_name(application.get(), nullptr)) : QString();
        if (toolkit.compare(QStringLiteral("Qt"), Qt::CaseInsensitive) == 0) {
            const QString description = takeString(atspi_accessible_get_description(object, nullptr));
            if (!description.isEmpty())
                return ok(AXAttributeValue::fromString(description));
        }
        return failure(AXError::noValue);
    }
    if (attribute.contains(QStringLiteral("TextMarker")))
        return failure(AXError::attributeUnsupported);

    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (attribute == kValue) {
        if (text) {
            const std::optional<QString> value = textOf(text.get(), 0, -1);
            return value ? ok(AXAttributeValue::fromString(*value)) : failure(AXError::cannotComplete);
        }
        GObjectPtr<AtspiValue> number(atspi_accessible_get_value_iface(object));
        if (number) {
            GErrorSlot error;
            const double value = atspi_value_get_current_value(number.get(), error.out());
            return error.failed() ? failure(AXError::cannotComplete) : ok(AXAttributeValue::fromNumber(value));
        }
        return failure(AXError::attributeUnsupported);
    }
    const bool textAttribute = attribute == QStringLiteral("AXSelectedText")
        || attribute == QStringLiteral("AXSelectedTextRange") || attribute == QStringLiteral("AXNumberOfCharacters")
        || attribute == QStringLiteral("AXInsertionPointLineNumber");
    if (!textAttribute)
        return failure(AXError::attributeUnsupported);
    if (!text)
        return failure(AXError::attributeUnsupported);

    if (attribute == QStringLiteral("AXNumberOfCharacters")) {
        GErrorSlot error;
        const int count = atspi_text_get_character_count(text.get(), error.out());
        return error.failed() ? failure(AXError::cannotComplete) : ok(AXAttributeValue::fromNumber(count));
    }
    const std::optional<CFRange> range = selectedRange(text.get());
    if (attribute == QStringLiteral("AXSelectedTextRange"))
        return range ? ok(AXAttributeValue::fromRange(*range)) : failure(AXError::noValue);
    if (attribute == QStringLiteral("AXSelectedText")) {
        if (!range || range->length == 0)
            return ok(AXAttributeValue::fromString(QString()));
        const std::optional<QString> selected =
            textOf(text.get(), int(range->location), int(range->location + range->length));
        return selected ? ok(AXAttributeValue::fromString(*selected)) : failure(AXError::cannotComplete);
    }
    // AXInsertionPointLineNumber: lines before the caret, counted from 0.
    if (!range)
        return failure(AXError::noValue);
    const std::optional<QString> before = textOf(text.get(), 0, int(range->location));
    if (!before)
        return failure(AXError::cannotComplete);
    return ok(AXAttributeValue::fromNumber(before->count(u'\n')));
}

AXAttributeResult AtspiAccessibility::copyParameterizedAttributeValue(const AXUIElement& element,
                                                                      const QString& attribute,
                                                                      const AXAttributeValue& parameter)
{
    const auto* ref = element.ref<AtspiElement>();
    if (!ref)
        return failure(AXError::invalidUIElement);
    if (attribute != QStringLiteral("AXBoundsForRange") || ref->kind() != AtspiElement::Kind::accessible)
        return failure(AXError::parameterizedAttributeUnsupported);
    return boundsForRange(ref->object(), parameter);
}

AXAttributeResult AtspiAccessibility::boundsForRange(AtspiAccessible* object, const AXAttributeValue& parameter)
{
    const std::optional<CFRange> range = parameter.rangeValue();
    if (!range || range->location < 0 || range->length < 0)
        return failure(AXError::illegalArgument);
    GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text)
        return failure(AXError::parameterizedAttributeUnsupported);
    GErrorSlot countError;
    const int count = atspi_text_get_character_count(text.get(), countError.out());
    if (countError.failed())
        return failure(AXError::cannotComplete);
    const int location = int(range->location);

    if (range->length > 0 && location < count) {
        const int end = int(std::min<qint64>(range->location + range->length, count));
        GErrorSlot error;
        std::unique_ptr<AtspiRect, FreeRect> rect(
            atspi_text_get_range_extents(text.get(), location, end, ATSPI_COORD_TYPE_SCREEN, error.out()));
        if (!error.failed() && rect && rect->width > 0 && rect->height > 0)
            return ok(AXAttributeValue::fromRect(QRectF(rect->x, rect->y, rect->width, rect->height)));
        if (const auto first = characterExtents(text.get(), location))
            return ok(AXAttributeValue::fromRect(*first));
    }
    // A caret: a zero-wide rectangle at the left edge of the character after it; at the end of the text,
    // after the last character (at the start of the next line after a line break); in an empty field,
    // at the field's own top-left corner, as tall as the field.
    if (location < count) {
        if (const auto next = characterExtents(text.get(), location))
            return ok(AXAttributeValue::fromRect(QRectF(next->x(), next->y(), 0, next->height())));
    } else if (count > 0) {
        if (const auto last = characterExtents(text.get(), count - 1)) {
            const std::optional<QString> lastCharacter = textOf(text.get(), count - 1, count);
            if (lastCharacter == QStringLiteral("\n")) {
                const auto first = characterExtents(text.get(), 0);
                const qreal x = first ? first->x() : last->x();
                return ok(AXAttributeValue::fromRect(QRectF(x, last->bottom(), 0, last->height())));
            }
            return ok(AXAttributeValue::fromRect(QRectF(last->right(), last->y(), 0, last->height())));
        }
    }
    const std::optional<QRectF> field = extentsOf(object);
    if (!field)
        return failure(AXError::cannotComplete);
    return ok(AXAttributeValue::fromRect(QRectF(field->topLeft(), QSizeF(0, field->height()))));
}

AXAttributeResult AtspiAccessibility::readOwnApplication(const QString& attribute)
{
    if (attribute == kRole)
        return ok(AXAttributeValue::fromString(QStringLiteral("AXApplication")));
    if (attribute == kWindows) {
        QList<AXUIElement> windows;
        for (QWindow* window : ownTopLevelWindows())
            windows.append(AtspiElement::ownWindow(window));
        return ok(AXAttributeValue::fromElements(windows));
    }
    if (attribute == kFocusedWindow) {
        QWindow* window = topLevelOf(QGuiApplication::focusWindow());
        return window ? ok(AXAttributeValue::fromElement(AtspiElement::ownWindow(window))) : failure(AXError::noValue);
    }
    if (attribute == kTitle)
        return ok(AXAttributeValue::fromString(QGuiApplication::applicationDisplayName()));
    return failure(AXError::attributeUnsupported);
}

AXAttributeResult AtspiAccessibility::readOwnWindow(QWindow* window, const QString& attribute)
{
    if (attribute == kRole)
        return ok(AXAttributeValue::fromString(QStringLiteral("AXWindow")));
    if (attribute == kIdentifier) {
        const QString identifier = identifierOf(window);
        return identifier.isEmpty() ? failure(AXError::noValue) : ok(AXAttributeValue::fromString(identifier));
    }
    if (attribute == kTitle)
        return ok(AXAttributeValue::fromString(window->title()));
    if (attribute == kPosition)
        return ok(AXAttributeValue::fromPoint(window->framePosition()));
    if (attribute == kSize)
        return ok(AXAttributeValue::fromSize(window->frameGeometry().size()));
    return failure(AXError::attributeUnsupported);
}

AXError AtspiAccessibility::setAttributeValue(const AXUIElement& element,
                                              const QString& attribute,
                                              const AXAttributeValue& value)
{
    const auto* ref = element.ref<AtspiElement>();
    if (!ref)
        return AXError::invalidUIElement;
    switch (ref->kind()) {
    case AtspiElement::Kind::ownWindow: {
        if (attribute != kPosition)
            return AXError::attributeUnsupported;
        const std::optional<QPointF> point = value.pointValue();
        if (!point || !ref->window())
            return AXError::illegalArgument;
        ref->window()->setFramePosition(point->toPoint());
        return AXError::success;
    }
    case AtspiElement::Kind::application:
    case AtspiElement::Kind::ownApplication: {
        if (attribute != QStringLiteral("AXManualAccessibility"))
            return AXError::attributeUnsupported;
        if (!value.asBool())
            return AXError::illegalArgument;
        // What the switch asks for, applications exposing their widgets, is the desktop's bus switch here.
        if (*value.asBool() && !AccessibilityBus::isEnabled().value_or(false))
            AccessibilityBus::setEnabled(true);
        return AccessibilityBus::isEnabled().value_or(false) || !*value.asBool() ? AXError::success
                                                                                 : AXError::cannotComplete;
    }
    case AtspiElement::Kind::accessible: {
        if (attribute != kValue)
            return AXError::attributeUnsupported;
        const std::optional<QString> text = value.asString();
        if (!text)
            return AXError::illegalArgument;
        GObjectPtr<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(ref->object()));
        if (!editable)
            return AXError::attributeUnsupported;
        GErrorSlot error;
        const bool done =
            atspi_editable_text_set_text_contents(editable.get(), text->toUtf8().constData(), error.out());
        return done && !error.failed() ? AXError::success : AXError::cannotComplete;
    }
    case AtspiElement::Kind::systemWide:
        return AXError::attributeUnsupported;
    }
    return AXError::failure;
}

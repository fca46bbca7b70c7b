#include "MemoryAccessibility.h"

#include "platform/AXNames.h"

#include <QMetaObject>
#include <algorithm>

namespace {

// The system-wide element is one for every instance: a handle kept from an earlier desktop still works.
class MemorySystemWideRef final : public AXUIElementRef
{
public:
    bool isEqual(const AXUIElementRef& other) const override
    {
        return dynamic_cast<const MemorySystemWideRef*>(&other) != nullptr;
    }
};

} // namespace

struct MemoryAccessibility::Node final : AXUIElementRef
{
    std::optional<AXAttributeValue> attribute(const QString& name) const
    {
        const auto it = attributes.constFind(name);
        return it == attributes.constEnd() ? std::nullopt : std::optional<AXAttributeValue>(*it);
    }

    qint32 pid = 0;
    bool application = false;
    std::weak_ptr<Node> parent;
    QList<std::shared_ptr<Node>> children;
    QHash<QString, AXAttributeValue> attributes;
    QSet<QString> absent;
    QHash<QString, AXError> failures;
    QHash<QString, AXError> setFailures;
    QHash<QString, ParameterizedHandler> parameterized;
    bool hasCopyText = false;
    std::optional<QString> copyText;
};

MemoryAccessibility::MemoryAccessibility() = default;
MemoryAccessibility::~MemoryAccessibility() = default;

AXUIElement MemoryAccessibility::addApplication(qint32 pid)
{
    if (const auto existing = m_applications.value(pid))
        return handle(existing);
    auto app = std::make_shared<Node>();
    app->pid = pid;
    app->application = true;
    app->attributes.insert(AXNames::roleAttribute(), AXAttributeValue::fromString(QStringLiteral("AXApplication")));
    m_nodes.insert(app.get(), app);
    m_applications.insert(pid, app);
    return handle(app);
}

AXUIElement MemoryAccessibility::application(qint32 pid) const
{
    return handle(m_applications.value(pid));
}

AXUIElement MemoryAccessibility::addElement(const AXUIElement& parent, const QString& role)
{
    const auto parentNode = node(parent);
    Q_ASSERT_X(parentNode, "MemoryAccessibility::addElement", "parent is not an element of this desktop");
    auto child = std::make_shared<Node>();
    child->pid = parentNode->pid;
    child->parent = parentNode;
    if (!role.isEmpty())
        child->attributes.insert(AXNames::roleAttribute(), AXAttributeValue::fromString(role));
    parentNode->children.append(child);
    m_nodes.insert(child.get(), child);
    return handle(child);
}

void MemoryAccessibility::setAttribute(const AXUIElement& element,
                                       const QString& attribute,
                                       const AXAttributeValue& value)
{
    if (const auto n = node(element)) {
        n->absent.remove(attribute);
        n->failures.remove(attribute);
        n->attributes.insert(attribute, value);
    }
}

void MemoryAccessibility::setAttributeAbsent(const AXUIElement& element, const QString& attribute)
{
    if (const auto n = node(element)) {
        n->attributes.remove(attribute);
        n->failures.remove(attribute);
        n->absent.insert(attribute);
    }
}

void MemoryAccessibility::failAttribute(const AXUIElement& element, const QString& attribute, AXError error)
{
    if (const auto n = node(element))
        n->failures.insert(attribute, error);
}

void MemoryAccessibility::failSetAttribute(const AXUIElement& element, const QString& attribute, AXError error)
{
    if (const auto n = node(element))
        n->setFailures.insert(attribute, error);
}

void MemoryAccessibility::setParameterizedAttribute(const AXUIElement& element,
                                                    const QString& attribute,
                                                    ParameterizedHandler handler)
{
    if (const auto n = node(element))
        n->parameterized.insert(attribute, std::move(handler));
}

std::optional<AXAttributeValue> MemoryAccessibility::storedAttribute(const AXUIElement& element,
                                                                     const QString& attribute) const
{
    const auto n = node(element);
    return n ? n->attribute(attribute) : std::nullopt;
}

void MemoryAccessibility::focus(const AXUIElement& element)
{
    m_focused = node(element);
    if (!m_focused)
        return;
    if (const auto app = m_applications.value(m_focused->pid))
        app->attributes.insert(AXNames::focusedUIElementAttribute(), AXAttributeValue::fromElement(element));
    post(element, AXNames::focusedUIElementChangedNotification());
}

AXUIElement MemoryAccessibility::focusedElement() const
{
    return handle(m_focused);
}

void MemoryAccessibility::failSystemWideFocus(std::optional<AXError> error)
{
    m_systemWideFocusError = error;
}

void MemoryAccessibility::changeValue(const AXUIElement& element, const QString& value)
{
    setAttribute(element, AXNames::valueAttribute(), AXAttributeValue::fromString(value));
    post(element, AXNames::valueChangedNotification());
}

void MemoryAccessibility::post(const AXUIElement& element, const QString& notification)
{
    const auto target = node(element);
    if (!target)
        return;
    QList<AXUIElement> chain;
    for (auto n = target; n; n = n->parent.lock())
        chain.append(handle(n));

    for (const QPointer<MemoryAXObserver>& observer : std::as_const(m_observers)) {
        if (!observer || observer->pid() != target->pid)
            continue;
        const auto registrations = observer->registrations();
        const bool registered = std::any_of(registrations.cbegin(), registrations.cend(), [&](const auto& r) {
            return r.second == notification && chain.contains(r.first);
        });
        if (!registered)
            continue;
        MemoryAXObserver* receiver = observer.data();
        QMetaObject::invokeMethod(
            receiver,
            [receiver, element, notification] { Q_EMIT receiver->notificationReceived(element, notification); },
            Qt::QueuedConnection);
    }
}

void MemoryAccessibility::setCopyText(const AXUIElement& element, std::optional<QString> text)
{
    if (const auto n = node(element)) {
        n->hasCopyText = true;
        n->copyText = std::move(text);
    }
}

std::optional<QString> MemoryAccessibility::copyText(const AXUIElement& element) const
{
    const auto n = node(element);
    if (!n)
        return std::nullopt;
    if (n->hasCopyText)
        return n->copyText;
    const auto stored = n->attribute(AXNames::valueAttribute());
    const auto value = stored ? stored->asString() : std::nullopt;
    const auto storedRange = n->attribute(AXNames::selectedTextRangeAttribute());
    const auto range = storedRange ? storedRange->rangeValue() : std::nullopt;
    if (!value || !range || range->length <= 0)
        return std::nullopt;
    return value->mid(range->location, range->length);
}

void MemoryAccessibility::pasteText(const AXUIElement& element, const QString& text)
{
    const auto n = node(element);
    if (!n)
        return;
    const auto storedValue = n->attribute(AXNames::valueAttribute());
    const QString value = storedValue ? storedValue->asString().value_or(QString()) : QString();
    const auto storedRange = n->attribute(AXNames::selectedTextRangeAttribute());
    const CFRange range =
        storedRange ? storedRange->rangeValue().value_or(CFRange{value.size(), 0}) : CFRange{value.size(), 0};
    const qint64 location = std::clamp<qint64>(range.location, 0, value.size());
    const qint64 length = std::clamp<qint64>(range.length, 0, value.size() - location);
    const QString updated = value.left(location) + text + value.mid(location + length);
    n->attributes.insert(AXNames::valueAttribute(), AXAttributeValue::fromString(updated));
    n->attributes.insert(AXNames::selectedTextRangeAttribute(),
                         AXAttributeValue::fromRange({location + text.size(), 0}));
    post(element, AXNames::valueChangedNotification());
}

void MemoryAccessibility::setObserverCreateError(AXError error)
{
    m_observerCreateError = error == AXError::success ? std::nullopt : std::optional<AXError>(error);
}

void MemoryAccessibility::setTrusted(bool trusted)
{
    const QMutexLocker lock(&m_trustMutex);
    m_trusted = trusted;
}

QList<bool> MemoryAccessibility::trustPrompts() const
{
    const QMutexLocker lock(&m_trustMutex);
    return m_trustPrompts;
}

QList<MemoryAccessibility::Read> MemoryAccessibility::reads() const
{
    return m_reads;
}

int MemoryAccessibility::readCount(const AXUIElement& element, const QString& attribute) const
{
    return static_cast<int>(std::count_if(m_reads.cbegin(), m_reads.cend(), [&](const Read& r) {
        return r.element == element && r.attribute == attribute;
    }));
}

QList<MemoryAccessibility::Set> MemoryAccessibility::sets() const
{
    return m_sets;
}

void MemoryAccessibility::clearLog()
{
    m_reads.clear();
    m_sets.clear();
}

AXUIElement MemoryAccessibility::createSystemWide()
{
    return AXUIElement(std::make_shared<MemorySystemWideRef>());
}

AXUIElement MemoryAccessibility::createApplication(qint32 pid)
{
    return addApplication(pid);
}

std::optional<qint32> MemoryAccessibility::getPid(const AXUIElement& element) const
{
    const auto n = node(element);
    if (!n)
        return std::nullopt;
    return n->pid;
}

AXAttributeResult MemoryAccessibility::copyAttributeValue(const AXUIElement& element, const QString& attribute)
{
    m_reads.append({element, attribute, false});
    if (isSystemWide(element)) {
        if (attribute != AXNames::focusedUIElementAttribute())
            return {AXError::attributeUnsupported, std::nullopt};
        if (m_systemWideFocusError)
            return {*m_systemWideFocusError, std::nullopt};
        if (!m_focused)
            return {AXError::noValue, std::nullopt};
        return {AXError::success, AXAttributeValue::fromElement(handle(m_focused))};
    }
    const auto n = node(element);
    if (!n)
        return {AXError::invalidUIElement, std::nullopt};
    return read(n, attribute);
}

AXAttributeResult MemoryAccessibility::copyParameterizedAttributeValue(const AXUIElement& element,
                                                                       const QString& attribute,
                                                                       const AXAttributeValue& parameter)
{
    m_reads.append({element, attribute, true});
    const auto n = node(element);
    if (!n)
        return {AXError::invalidUIElement, std::nullopt};
    if (n->failures.contains(attribute))
        return {n->failures.value(attribute), std::nullopt};
    const auto handler = n->parameterized.value(attribute);
    if (!handler)
        return {AXError::parameterizedAttributeUnsupported, std::nullopt};
    return handler(parameter);
}

AXError MemoryAccessibility::setAttributeValue(const AXUIElement& element,
                                               const QString& attribute,
                                               const AXAttributeValue& value)
{
    m_sets.append({element, attribute, value});
    const auto n = node(element);
    if (!n)
        return AXError::invalidUIElement;
    if (n->setFailures.contains(attribute))
        return n->setFailures.value(attribute);
    setAttribute(element, attribute, value);
    if (attribute == AXNames::valueAttribute())
        post(element, AXNames::valueChangedNotification());
    return AXError::success;
}

AXObserverCreateResult MemoryAccessibility::observerCreate(qint32 pid)
{
    if (m_observerCreateError)
        return {*m_observerCreateError, nullptr};
    auto observer = std::make_unique<MemoryAXObserver>(pid);
    m_observers.removeAll(nullptr);
    m_observers.append(observer.get());
    return {AXError::success, std::move(observer)};
}

bool MemoryAccessibility::isProcessTrustedWithOptions(bool prompt) const
{
    m_trustHold.pass();
    const QMutexLocker lock(&m_trustMutex);
    m_trustPrompts.append(prompt);
    return m_trusted;
}

std::shared_ptr<MemoryAccessibility::Node> MemoryAccessibility::node(const AXUIElement& element) const
{
    return m_nodes.value(element.sharedRef().get());
}

AXUIElement MemoryAccessibility::handle(const std::shared_ptr<Node>& node) const
{
    return node ? AXUIElement(std::static_pointer_cast<const AXUIElementRef>(node)) : AXUIElement();
}

bool MemoryAccessibility::isSystemWide(const AXUIElement& element) const
{
    return element.ref<MemorySystemWideRef>() != nullptr;
}

AXAttributeResult MemoryAccessibility::read(const std::shared_ptr<Node>& n, const QString& attribute) const
{
    if (n->failures.contains(attribute))
        return {n->failures.value(attribute), std::nullopt};
    if (n->absent.contains(attribute))
        return {AXError::success, std::nullopt};
    if (const auto value = n->attribute(attribute))
        return {AXError::success, value};
    if (attribute == AXNames::childrenAttribute()) {
        QList<AXUIElement> children;
        for (const auto& child : n->children)
            children.append(handle(child));
        return {AXError::success, AXAttributeValue::fromElements(children)};
    }
    return {AXError::attributeUnsupported, std::nullopt};
}

MemoryAXObserver::MemoryAXObserver(qint32 pid)
    : m_pid(pid)
{ }

AXError MemoryAXObserver::addNotification(const AXUIElement& element, const QString& notification)
{
    const QPair<AXUIElement, QString> registration(element, notification);
    if (m_registrations.contains(registration))
        return AXError::notificationAlreadyRegistered;
    m_registrations.append(registration);
    return AXError::success;
}

AXError MemoryAXObserver::removeNotification(const AXUIElement& element, const QString& notification)
{
    return m_registrations.removeAll(QPair<AXUIElement, QString>(element, notification)) > 0
        ? AXError::success
        : AXError::notificationNotRegistered;
}

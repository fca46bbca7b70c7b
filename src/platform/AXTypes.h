#pragma once

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <cmath>
#include <memory>
#include <optional>
#include <variant>

// Value types of the Accessibility interface (src/platform/Accessibility.h), in the system's own vocabulary.

// Status of every Accessibility call; the numeric codes are the platform's (success is 0).
enum class AXError : int
{
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

// A text range in the element's own text units (type 4 of a boxed value).
struct CFRange
{
    qint64 location = 0;
    qint64 length = 0;

    friend bool operator==(const CFRange&, const CFRange&) = default;
};

// The kinds a boxed value (AXValueCreate / AXValueGetValue) can hold; the numbers are the platform's.
enum class AXValueType : int
{
    illegal = 0,
    cgPoint = 1,
    cgSize = 2,
    cgRect = 3,
    cfRange = 4,
};

// Backend-owned identity of one element. A backend derives from it and keeps whatever it needs
// (an AT-SPI object reference, a node of an in-memory tree ...).
class AXUIElementRef
{
public:
    virtual ~AXUIElementRef() = default;
    // Two handles may name the same element; equality asks the backend.
    virtual bool isEqual(const AXUIElementRef& other) const { return this == &other; }
};

// Opaque shared handle of an Accessibility element (the platform's AXUIElement). Cheap to copy;
// a default-constructed handle is null. Travels in a QVariant (user info "focusedElement").
class AXUIElement
{
public:
    AXUIElement() = default;
    explicit AXUIElement(std::shared_ptr<const AXUIElementRef> ref)
        : m_ref(std::move(ref))
    { }

    bool isNull() const { return !m_ref; }
    explicit operator bool() const { return !isNull(); }

    // The backend's own data, or null when the handle is null or belongs to another backend.
    template <typename Ref>
    const Ref* ref() const
    {
        return dynamic_cast<const Ref*>(m_ref.get());
    }
    const std::shared_ptr<const AXUIElementRef>& sharedRef() const { return m_ref; }

    friend bool operator==(const AXUIElement& a, const AXUIElement& b)
    {
        if (a.m_ref == b.m_ref)
            return true;
        if (!a.m_ref || !b.m_ref)
            return false;
        return a.m_ref->isEqual(*b.m_ref);
    }

private:
    std::shared_ptr<const AXUIElementRef> m_ref;
};

Q_DECLARE_METATYPE(AXUIElement)

// The value of an attribute as the platform hands it out (a CFTypeRef): a string, a number, a boolean,
// an element, a list of elements, a boxed value (point, size, rectangle, text range) or something
// else (an opaque value the logic only passes back, such as a text-marker range).
class AXAttributeValue
{
public:
    enum class Kind
    {
        string,
        number,
        boolean,
        element,
        elementList,
        point,
        size,
        rect,
        range,
        other,
    };

    static AXAttributeValue fromString(QString value) { return AXAttributeValue(std::move(value)); }
    static AXAttributeValue fromNumber(double value) { return AXAttributeValue(Number{value}); }
    static AXAttributeValue fromBool(bool value) { return AXAttributeValue(Boolean{value}); }
    static AXAttributeValue fromElement(AXUIElement value) { return AXAttributeValue(std::move(value)); }
    static AXAttributeValue fromElements(QList<AXUIElement> value) { return AXAttributeValue(std::move(value)); }
    static AXAttributeValue fromOther(QVariant value) { return AXAttributeValue(std::move(value)); }

    // AXValueCreate: boxed values.
    static AXAttributeValue fromPoint(QPointF value) { return AXAttributeValue(value); }
    static AXAttributeValue fromSize(QSizeF value) { return AXAttributeValue(value); }
    static AXAttributeValue fromRect(QRectF value) { return AXAttributeValue(value); }
    static AXAttributeValue fromRange(CFRange value) { return AXAttributeValue(value); }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }

    std::optional<QString> asString() const { return get<QString>(); }
    std::optional<double> asNumber() const
    {
        const auto number = get<Number>();
        return number ? std::optional<double>(number->value) : std::nullopt;
    }
    // A number that is a whole number; a fraction is not an integer.
    std::optional<qint64> asInteger() const
    {
        const auto number = asNumber();
        if (!number || !std::isfinite(*number) || std::trunc(*number) != *number)
            return std::nullopt;
        return static_cast<qint64>(*number);
    }
    std::optional<bool> asBool() const
    {
        const auto boolean = get<Boolean>();
        return boolean ? std::optional<bool>(boolean->value) : std::nullopt;
    }
    std::optional<AXUIElement> asElement() const { return get<AXUIElement>(); }
    std::optional<QList<AXUIElement>> asElements() const { return get<QList<AXUIElement>>(); }
    std::optional<QVariant> asOther() const { return get<QVariant>(); }

    // Whether this is a boxed value (an AXValue), and which type it holds.
    bool isValueBox() const { return valueType() != AXValueType::illegal; }
    AXValueType valueType() const
    {
        switch (kind()) {
        case Kind::point:
            return AXValueType::cgPoint;
        case Kind::size:
            return AXValueType::cgSize;
        case Kind::rect:
            return AXValueType::cgRect;
        case Kind::range:
            return AXValueType::cfRange;
        default:
            return AXValueType::illegal;
        }
    }

    // AXValueGetValue: absent unless the box holds that type.
    std::optional<QPointF> pointValue() const { return get<QPointF>(); }
    std::optional<QSizeF> sizeValue() const { return get<QSizeF>(); }
    std::optional<QRectF> rectValue() const { return get<QRectF>(); }
    std::optional<CFRange> rangeValue() const { return get<CFRange>(); }

    friend bool operator==(const AXAttributeValue&, const AXAttributeValue&) = default;

private:
    struct Number
    {
        double value;
        friend bool operator==(const Number&, const Number&) = default;
    };
    struct Boolean
    {
        bool value;
        friend bool operator==(const Boolean&, const Boolean&) = default;
    };
    // Order matches Kind.
    using Storage = std::
        variant<QString, Number, Boolean, AXUIElement, QList<AXUIElement>, QPointF, QSizeF, QRectF, CFRange, QVariant>;

    template <typename T>
    explicit AXAttributeValue(T value)
        : m_value(std::move(value))
    { }

    template <typename T>
    std::optional<T> get() const
    {
        if (const auto* value = std::get_if<T>(&m_value))
            return *value;
        return std::nullopt;
    }

    Storage m_value;
};

// The outcome of a read: the status, and the value when there is one. A successful read may carry no value.
struct AXAttributeResult
{
    AXError error = AXError::success;
    std::optional<AXAttributeValue> value;
};

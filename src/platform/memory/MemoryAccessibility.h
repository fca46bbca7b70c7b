#pragma once

#include "platform/Accessibility.h"
#include "platform/memory/MemoryHold.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class MemoryAXObserver;

// A small desktop of Accessibility elements that a test builds and changes: applications, element
// trees with attributes, a focused element, observers. Reads answer from the model; sets write into it.
//
// An attribute that was never given reads as attributeUnsupported; setAttributeAbsent makes it read as
// success without a value; failAttribute makes it fail with a chosen status. "AXChildren" reads the
// children added with addElement unless it is given explicitly. "AXFocusedUIElement" of the
// system-wide element reads the focused element (noValue when nothing is focused).
//
// Observers get their notifications queued on their thread's event loop, never inside a call: a test
// sees them after QCoreApplication::processEvents() or with QTRY_ / QSignalSpy::wait.
class MemoryAccessibility : public Accessibility
{
public:
    using ParameterizedHandler = std::function<AXAttributeResult(const AXAttributeValue& parameter)>;

    struct Read
    {
        AXUIElement element;
        QString attribute;
        bool parameterized = false;
    };
    struct Set
    {
        AXUIElement element;
        QString attribute;
        AXAttributeValue value;
    };

    MemoryAccessibility();
    ~MemoryAccessibility() override;

    // The model.
    AXUIElement addApplication(qint32 pid);
    AXUIElement application(qint32 pid) const;
    AXUIElement addElement(const AXUIElement& parent, const QString& role = {});
    void setAttribute(const AXUIElement& element, const QString& attribute, const AXAttributeValue& value);
    void setAttributeAbsent(const AXUIElement& element, const QString& attribute);
    void failAttribute(const AXUIElement& element, const QString& attribute, AXError error);
    void failSetAttribute(const AXUIElement& element, const QString& attribute, AXError error);
    void setParameterizedAttribute(const AXUIElement& element, const QString& attribute, ParameterizedHandler handler);
    std::optional<AXAttributeValue> storedAttribute(const AXUIElement& element, const QString& attribute) const;

    // Focus: the system-wide focused element, also the "AXFocusedUIElement" of its application.
    // Posts "AXFocusedUIElementChanged" with the element.
    void focus(const AXUIElement& element);
    AXUIElement focusedElement() const;
    void failSystemWideFocus(std::optional<AXError> error);

    // The user edits: sets "AXValue" and posts "AXValueChanged".
    void changeValue(const AXUIElement& element, const QString& value);
    // Posts any notification about the element to the observers registered on it or on an ancestor.
    void post(const AXUIElement& element, const QString& notification);

    // What a copy keystroke in the element puts on the pasteboard: the explicit copy text when given,
    // else the selected part of "AXValue" by "AXSelectedTextRange", else nothing.
    void setCopyText(const AXUIElement& element, std::optional<QString> text);
    std::optional<QString> copyText(const AXUIElement& element) const;
    // What a paste keystroke does: replaces the selection (or inserts at the caret) and posts "AXValueChanged".
    void pasteText(const AXUIElement& element, const QString& text);

    void setObserverCreateError(AXError error);
    void setTrusted(bool trusted);
    QList<bool> trustPrompts() const;
    // Holds trust tests where they start, as a stalled accessibility bus would.
    MemoryHold& trustHold() const { return m_trustHold; }

    QList<Read> reads() const;
    int readCount(const AXUIElement& element, const QString& attribute) const;
    QList<Set> sets() const;
    void clearLog();

    // Accessibility
    AXUIElement createSystemWide() override;
    AXUIElement createApplication(qint32 pid) override;
    AXAttributeResult copyAttributeValue(const AXUIElement& element, const QString& attribute) override;
    std::optional<qint32> getPid(const AXUIElement& element) const override;
    AXAttributeResult copyParameterizedAttributeValue(const AXUIElement& element,
                                                      const QString& attribute,
                                                      const AXAttributeValue& parameter) override;
    AXError
    setAttributeValue(const AXUIElement& element, const QString& attribute, const AXAttributeValue& value) override;
    AXObserverCreateResult observerCreate(qint32 pid) override;
    bool isProcessTrustedWithOptions(bool prompt) const override;

private:
    struct Node;

    std::shared_ptr<Node> node(const AXUIElement& element) const;
    AXUIElement handle(const std::shared_ptr<Node>& node) const;
    bool isSystemWide(const AXUIElement& element) const;
    AXAttributeResult read(const std::shared_ptr<Node>& node, const QString& attribute) const;

    QHash<const AXUIElementRef*, std::shared_ptr<Node>> m_nodes;
    QHash<qint32, std::shared_ptr<Node>> m_applications;
    std::shared_ptr<Node> m_focused;
    std::optional<AXError> m_systemWideFocusError;
    std::optional<AXError> m_observerCreateError;
    QList<QPointer<MemoryAXObserver>> m_observers;
    // The trust is tested from worker threads.
    mutable QMutex m_trustMutex;
    mutable MemoryHold m_trustHold;
    bool m_trusted = true;
    mutable QList<bool> m_trustPrompts;
    mutable QList<Read> m_reads;
    QList<Set> m_sets;
};

// An observer of the in-memory desktop; records its registrations.
class MemoryAXObserver : public AXObserver
{
    Q_OBJECT

public:
    explicit MemoryAXObserver(qint32 pid);

    qint32 pid() const { return m_pid; }
    QList<QPair<AXUIElement, QString>> registrations() const { return m_registrations; }

    AXError addNotification(const AXUIElement& element, const QString& notification) override;
    AXError removeNotification(const AXUIElement& element, const QString& notification) override;

private:
    qint32 m_pid;
    QList<QPair<AXUIElement, QString>> m_registrations;
};

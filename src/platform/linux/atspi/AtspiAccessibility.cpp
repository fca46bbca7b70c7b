#include "platform/linux/atspi/AtspiAccessibility.h"

#include "platform/AXNames.h"
#include "platform/OnGuiThread.h"
#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/atspi/AtspiAttributeReader.h"
#include "platform/linux/atspi/AtspiCalls.h"
#include "platform/linux/atspi/AtspiElement.h"
#include "platform/linux/atspi/AtspiObserver.h"
#include "platform/linux/atspi/AtspiTextAttributes.h"
#include "platform/linux/atspi/AtspiThread.h"
#include "platform/linux/glib/GErrorSlot.h"
#include "platform/linux/glib/GObjectPtr.h"
#include "platform/linux/x11/OwnWindowAttributes.h"
#include "platform/linux/x11/X11WindowProperties.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThreadPool>
#include <QWindow>
#include <atspi/atspi.h>

using AtspiCalls::failure;

namespace {

// One of our panels that takes the keyboard is on screen: the window manager may not have handed it the
// focus yet, but the user's toolkit may already have cleared its focused state.
bool ownPanelTakesKeyboard()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow* window : windows) {
        if (window->isVisible() && window->type() == Qt::Tool
            && !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            return true;
    }
    return false;
}

// Read on the GUI thread, for the AT-SPI thread's reader.
bool ownWindowHasKeyboard()
{
    return onGuiThread() && (QGuiApplication::focusWindow() || ownPanelTakesKeyboard());
}

AXAttributeResult noAnswer()
{
    return failure(AXError::cannotComplete);
}

} // namespace

AtspiAccessibility::AtspiAccessibility(std::chrono::milliseconds waitBound)
    : m_thread(AtspiThread::shared())
    , m_waitBound(waitBound)
{
    // Made on the GUI thread: the AT-SPI thread asks the X server through Qt's connection.
    X11WindowProperties::ofGuiConnection();
}

AtspiAccessibility::~AtspiAccessibility() = default;

template <typename Result>
std::optional<Result> AtspiAccessibility::ask(const QString& what, std::function<Result()> job)
{
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds left = m_waitBound;
    if (QCoreApplication* application = QCoreApplication::instance()) {
        const std::lock_guard lock(m_stretch->mutex);
        if (!m_stretch->endPosted) {
            // The turn ends when the event loop next handles what is posted to it.
            m_stretch->endPosted = true;
            m_stretch->waited = {};
            QMetaObject::invokeMethod(
                application,
                [stretch = std::weak_ptr<Stretch>(m_stretch)] {
                    if (const std::shared_ptr<Stretch> ended = stretch.lock()) {
                        const std::lock_guard endLock(ended->mutex);
                        ended->endPosted = false;
                    }
                },
                Qt::QueuedConnection);
        }
        left -= std::chrono::duration_cast<std::chrono::milliseconds>(m_stretch->waited);
    }
    const Clock::time_point asked = Clock::now();
    std::optional<Result> result = m_thread->call<Result>(what, left, std::move(job));
    const std::lock_guard lock(m_stretch->mutex);
    m_stretch->waited += Clock::now() - asked;
    return result;
}

AXUIElement AtspiAccessibility::createSystemWide()
{
    return AtspiElement::systemWide();
}

AXUIElement AtspiAccessibility::createApplication(qint32 pid)
{
    return AtspiElement::application(pid);
}

std::optional<qint32> AtspiAccessibility::getPid(const AXUIElement& element) const
{
    const auto* ref = element.ref<AtspiElement>();
    if (!ref)
        return std::nullopt;
    switch (ref->kind()) {
    case AtspiElement::Kind::ownApplication:
    case AtspiElement::Kind::ownWindow:
        return qint32(QCoreApplication::applicationPid());
    case AtspiElement::Kind::application:
    case AtspiElement::Kind::accessible:
    case AtspiElement::Kind::x11Window:
        return ref->pid() > 0 ? std::optional(ref->pid()) : std::nullopt;
    case AtspiElement::Kind::systemWide:
        break;
    }
    return std::nullopt;
}

bool AtspiAccessibility::isProcessTrustedWithOptions(bool) const
{
    // Nothing to prompt for: the switch is the desktop's, turned on from the permission pane's stand-in.
    const bool enabled = AccessibilityBus::isEnabled().value_or(false);
    *m_busEnabled = enabled ? 1 : 0;
    return m_thread->available() && enabled;
}

AXObserverCreateResult AtspiAccessibility::observerCreate(qint32 pid)
{
    if (!m_thread->available())
        return {AXError::apiDisabled, nullptr};
    if (pid <= 0)
        return {AXError::illegalArgument, nullptr};
    return {AXError::success, std::make_unique<AtspiObserver>(pid, m_thread->observers())};
}

AXAttributeResult AtspiAccessibility::copyAttributeValue(const AXUIElement& element, const QString& attribute)
{
    const auto* ref = element.ref<AtspiElement>();
    if (!ref)
        return failure(AXError::invalidUIElement);
    switch (ref->kind()) {
    case AtspiElement::Kind::ownApplication:
        return OwnWindowAttributes::readApplication(attribute);
    case AtspiElement::Kind::ownWindow:
        return ref->window() ? OwnWindowAttributes::readWindow(ref->window(), attribute)
                             : failure(AXError::invalidUIElement);
    case AtspiElement::Kind::x11Window:
        return AtspiAttributeReader::readX11WindowAttribute(ref->x11WindowId(), attribute);
    case AtspiElement::Kind::systemWide:
    case AtspiElement::Kind::application:
    case AtspiElement::Kind::accessible:
        break;
    }
    if (!m_thread->available())
        return failure(AXError::apiDisabled);
    return ask<AXAttributeResult>(attribute,
                                  [element, attribute, keyboard = ownWindowHasKeyboard()] {
                                      return AtspiAttributeReader(AtspiThread::hub(), keyboard)
                                          .read(*element.ref<AtspiElement>(), attribute);
                                  })
        .value_or(noAnswer());
}

AXAttributeResult AtspiAccessibility::copyParameterizedAttributeValue(const AXUIElement& element,
                                                                      const QString& attribute,
                                                                      const AXAttributeValue& parameter)
{
    const auto* ref = element.ref<AtspiElement>();
    if (!ref)
        return failure(AXError::invalidUIElement);
    if (attribute != AXNames::boundsForRangeParameterizedAttribute() || ref->kind() != AtspiElement::Kind::accessible)
        return failure(AXError::parameterizedAttributeUnsupported);
    return ask<AXAttributeResult>(attribute,
                                  [element, parameter] {
                                      return AtspiTextAttributes::boundsForRange(element.ref<AtspiElement>()->object(),
                                                                                 parameter);
                                  })
        .value_or(noAnswer());
}

AXError AtspiAccessibility::setAttributeValue(const AXUIElement& element,
                                              const QString& attribute,
                                              const AXAttributeValue& value)
{
    const auto* ref = element.ref<AtspiElement>();
    if (!ref)
        return AXError::invalidUIElement;
    switch (ref->kind()) {
    case AtspiElement::Kind::ownWindow:
        return OwnWindowAttributes::setWindowAttribute(ref->window(), attribute, value);
    case AtspiElement::Kind::application:
    case AtspiElement::Kind::ownApplication: {
        if (attribute != AXNames::manualAccessibilityAttribute())
            return AXError::attributeUnsupported;
        if (!value.asBool())
            return AXError::illegalArgument;
        // What the switch asks for, applications exposing their widgets, is the desktop's bus switch here.
        // Asked on the GUI thread: turned on by a worker, as its launcher may not answer for seconds.
        if (*value.asBool() && *m_busEnabled != 1) {
            QThreadPool::globalInstance()->start([busEnabled = m_busEnabled] {
                if (!AccessibilityBus::isEnabled().value_or(false))
                    AccessibilityBus::setEnabled(true);
                *busEnabled = AccessibilityBus::isEnabled().value_or(false) ? 1 : 0;
            });
        }
        return AXError::success;
    }
    case AtspiElement::Kind::accessible: {
        if (attribute != AXNames::valueAttribute())
            return AXError::attributeUnsupported;
        const std::optional<QString> text = value.asString();
        if (!text)
            return AXError::illegalArgument;
        return ask<AXError>(attribute,
                            [element, text = text->toUtf8()] {
                                GObjectPtr<AtspiEditableText> editable(
                                    atspi_accessible_get_editable_text_iface(element.ref<AtspiElement>()->object()));
                                if (!editable)
                                    return AXError::attributeUnsupported;
                                GErrorSlot error;
                                const bool done = atspi_editable_text_set_text_contents(
                                    editable.get(), text.constData(), error.out());
                                return done && !error.failed() ? AXError::success : AXError::cannotComplete;
                            })
            .value_or(AXError::cannotComplete);
    }
    case AtspiElement::Kind::systemWide:
    case AtspiElement::Kind::x11Window:
        return AXError::attributeUnsupported;
    }
    return AXError::failure;
}

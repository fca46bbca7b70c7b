#pragma once

#include "platform/Accessibility.h"

#include <atomic>
#include <memory>

class AtspiThread;

// The Accessibility interface over AT-SPI 2. Elements of other processes are AT-SPI objects, read on the
// AT-SPI thread (AtspiAttributeReader): a caller waits for an answer within a bound and goes on without
// one after it, so an application that is starting or stopped never holds the GUI thread for long. This
// process's own application and windows are answered from Qt on the calling thread: "AXWindows" are its
// visible top-level windows, a window's "AXIdentifier" is the object name of its widget (else of the
// QWindow), and setting "AXPosition" moves its frame's top-left corner there.
class AtspiAccessibility : public Accessibility
{
public:
    // How long a caller waits for an answer from AT-SPI.
    static constexpr std::chrono::milliseconds waitBound{500};

    AtspiAccessibility();
    ~AtspiAccessibility() override;

    AXUIElement createSystemWide() override;
    AXUIElement createApplication(qint32 pid) override;
    AXAttributeResult copyAttributeValue(const AXUIElement& element, const QString& attribute) override;
    AXAttributeResult copyParameterizedAttributeValue(const AXUIElement& element,
                                                      const QString& attribute,
                                                      const AXAttributeValue& parameter) override;
    AXError
    setAttributeValue(const AXUIElement& element, const QString& attribute, const AXAttributeValue& value) override;
    AXObserverCreateResult observerCreate(qint32 pid) override;
    // True when the accessibility bus answers and is switched on.
    bool isProcessTrustedWithOptions(bool prompt) const override;

private:
    const std::shared_ptr<AtspiThread> m_thread;
    // The desktop's bus switch as last read off the GUI thread (the launcher is another process that may
    // hang): 1 on, 0 off, -1 not known yet. Shared with the workers that read and turn it.
    std::shared_ptr<std::atomic<int>> m_busEnabled = std::make_shared<std::atomic<int>>(-1);
};

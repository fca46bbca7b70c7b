#pragma once

#include "platform/Accessibility.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AtspiThread;

// The Accessibility interface over AT-SPI 2. Elements of other processes are AT-SPI objects, read on the
// AT-SPI thread (AtspiAttributeReader): a caller waits for answers within a bound for all the calls of one
// turn of its event loop (one event's handling) and goes on without them after it, so an application that is starting
// or stopped never holds the GUI thread for long. This process's own application and windows are answered from Qt on
// the calling thread: "AXWindows" are its visible top-level windows, a window's "AXIdentifier" is the object name of
// its widget (else of the QWindow), and setting "AXPosition" moves its frame's top-left corner there.
class AtspiAccessibility : public Accessibility
{
public:
    // How long the GUI thread waits for AT-SPI in one turn of its event loop.
    static constexpr std::chrono::milliseconds guiWaitBound{500};
    // For a reader that is not such a GUI thread (a test's look at the desktop): a call still waits no
    // longer than AT-SPI's own bound, or a starting application's.
    static constexpr std::chrono::milliseconds patientWaitBound{20000};

    // A reader that is not a GUI thread (a test's look at the desktop) may wait longer.
    explicit AtspiAccessibility(std::chrono::milliseconds waitBound = guiWaitBound);
    ~AtspiAccessibility() override;

    AXUIElement createSystemWide() override;
    AXUIElement createApplication(qint32 pid) override;
    std::optional<qint32> processIdentifier(const AXUIElement& element) const override;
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
    // The job's result from the AT-SPI thread within what is left of this turn's bound; none without.
    template <typename Result>
    std::optional<Result> ask(const QString& what, std::function<Result()> job);

    // The time waited so far in this turn of the event loop.
    struct Stretch
    {
        std::mutex mutex;
        std::chrono::steady_clock::duration waited{};
        bool endPosted = false;
    };

    const std::shared_ptr<AtspiThread> m_thread;
    const std::chrono::milliseconds m_waitBound;
    const std::shared_ptr<Stretch> m_stretch = std::make_shared<Stretch>();
    // The desktop's bus switch as last read off the GUI thread (the launcher is another process that may
    // hang): 1 on, 0 off, -1 not known yet. Shared with the workers that read and turn it.
    std::shared_ptr<std::atomic<int>> m_busEnabled = std::make_shared<std::atomic<int>>(-1);
};

#include "ActiveApp.h"

#include "accessibility/AXUIElementAttributes.h"
#include "accessibility/AppleScript.h"
#include "accessibility/GuiThread.h"
#include "accessibility/ScriptQueue.h"
#include "platform/AXNames.h"
#include "platform/Accessibility.h"
#include "platform/Log.h"
#include "platform/OnGuiThread.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "signals/XCEnvironment.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>

namespace {

// An optional identifier as the log shows it: Optional("id") or nil.
QString describe(const std::optional<QString>& identifier)
{
    return identifier ? QStringLiteral("Optional(\"%1\")").arg(*identifier) : QStringLiteral("nil");
}

// Our panel may have just closed over the user's window: the paste keystroke waits until the window
// manager has given that window the keyboard back. A worker waits for the answer (nothing when quitting
// cut the wait short); on the GUI thread the user's window is the one the keys come from already.
std::optional<bool> frontmostApplicationHoldsKeyboard()
{
    if (!QCoreApplication::instance() || onGuiThread())
        return true;
    return GuiThread::ask(
        [](std::function<void(bool)> answer) {
            Workspace* workspace = Platform::services().workspace.get();
            if (!workspace) {
                answer(true);
                return;
            }
            workspace->returnFocusToFrontmostApplication(std::move(answer));
        },
        std::chrono::seconds(2));
}

// The paste takes whatever the clipboard holds when the keys arrive: the answer is taken again when
// another application has the clipboard and does not serve the answer too.
bool answerOnPasteboard(Pasteboard& pasteboard, const QString& text)
{
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        if (pasteboard.servesTransientString())
            return true;
        if (attempt == attempts || !GuiThread::run([&pasteboard, &text] { pasteboard.setTransientString(text); }))
            return false;
    }
}

} // namespace

ActiveApp::ActiveApp()
{
    Platform::registerCacheReset([this] { m_imageCache.clear(); });
}

ActiveApp& ActiveApp::shared()
{
    static ActiveApp instance;
    return instance;
}

FrontmostApplicationInfo ActiveApp::frontmostApplicationInfo()
{
    const std::optional<RunningApplication> application = Platform::workspace().frontmostApplication();
    if (!application)
        return {};

    FrontmostApplicationInfo info;
    info.localizedName = application->localizedName;

    Accessibility& accessibility = Platform::accessibility();
    const AXUIElement appElement = accessibility.createApplication(application->processIdentifier);
    const AXAttributeResult window = accessibility.copyAttributeValue(appElement, AXNames::focusedWindowAttribute());
    if (window.error == AXError::success && window.value && window.value->asElement()) {
        const AXAttributeResult title =
            accessibility.copyAttributeValue(*window.value->asElement(), AXNames::titleAttribute());
        if (title.error == AXError::success && title.value)
            info.windowTitle = title.value->asString();
    }

    info.icon = appIcon();
    return info;
}

std::optional<QImage> ActiveApp::appIcon()
{
    const Workspace& workspace = Platform::workspace();
    const std::optional<RunningApplication> application = workspace.frontmostApplication();
    if (!application || !application->bundleIdentifier)
        return std::nullopt;
    const QString& bundleIdentifier = *application->bundleIdentifier;

    if (const auto cached = m_imageCache.constFind(bundleIdentifier); cached != m_imageCache.constEnd())
        return *cached;

    const std::optional<QString> path = workspace.urlForApplicationWithBundleIdentifier(bundleIdentifier);
    if (!path || !workspace.fileExistsAtPath(*path))
        return std::nullopt;

    QImage icon;
    if (const auto resource = workspace.pathForImageResource(*path, QStringLiteral("AppIcon")))
        icon = workspace.imageWithContentsOfFile(*resource);
    else
        icon = workspace.iconForFile(*path);

    if (icon.isNull())
        return std::nullopt;
    m_imageCache.insert(bundleIdentifier, icon);
    return icon;
}

ActiveApp::SelectionAnswer ActiveApp::selectedTextWithoutCopying(quint64 window)
{
    // A fresh system-wide element, not the shared one; its focused element is read once for every way.
    const AXUIElement systemWide = Platform::accessibility().createSystemWide();
    const AXAttributeResult focusedRead =
        Platform::accessibility().copyAttributeValue(systemWide, AXNames::focusedUIElementAttribute());
    // Messaging failed or the application did not answer in time: copying would not fare better now.
    if (focusedRead.error == AXError::cannotComplete)
        return Busy{};
    const std::optional<AXUIElement> focused =
        focusedRead.error == AXError::success && focusedRead.value ? focusedRead.value->asElement() : std::nullopt;
    if (!focused)
        return CopyFallback{};
    // The desktop's focused element may be another application's (the window's toolkit has none to offer):
    // its selection is never taken for this window's.
    const Workspace* workspace = Platform::services().workspace.get();
    if (window && workspace
        && !workspace->isWindowOfProcess(window, Platform::accessibility().getPid(*focused).value_or(0))) {
        Log::line(lcAccessibility(),
                  QStringLiteral("🟡 Selection: the focused element is not the window's application's, not read"));
        return CopyFallback{};
    }
    if (auto text = selectedTextFromAttribute(*focused))
        return *text;
    if (auto answer = selectedTextFromTextMarkers(*focused))
        return *answer;

    const std::optional<CFRange> range = AX::selectedTextRange(*focused);
    if (range && range->length == 0)
        return QString();
    const QString role = AX::stringAttribute(*focused, AXNames::roleAttribute()).valueOr({});
    if (copyFallbackExcludedRoles.contains(role))
        return QString();
    return CopyFallback{};
}

void ActiveApp::afterPendingScripts(QObject* context, std::function<void()> next)
{
    ScriptQueue::afterQueued(context, std::move(next));
}

ActiveApp::SelectionRead ActiveApp::getSelectedText(QObject* context, std::function<void(const QString&)> done)
{
    const Workspace* workspace = Platform::services().workspace.get();
    return getSelectedText(context, workspace ? workspace->frontmostWindow() : 0, std::move(done));
}

ActiveApp::SelectionRead
ActiveApp::getSelectedText(QObject* context, quint64 window, std::function<void(const QString&)> done)
{
    const SelectionRead read;
    getSelectedText(context, window, std::move(done), QDeadlineTimer(busyRetryWindow), read);
    return read;
}

void ActiveApp::getSelectedText(QObject* context,
                                quint64 window,
                                std::function<void(const QString&)> done,
                                QDeadlineTimer busyUntil,
                                SelectionRead read)
{
    if (read.isCancelled())
        return;
    const SelectionAnswer answer = selectedTextWithoutCopying(window);
    const Workspace* workspace = Platform::services().workspace.get();
    // A terminal's highlighted text is its selection: its accessibility may count lines from another start.
    const bool terminal = window && workspace && workspace->isTerminalWindow(window);
    if (const auto* text = std::get_if<QString>(&answer); text && !terminal) {
        done(*text);
        return;
    }
    if (std::holds_alternative<Busy>(answer) && !busyUntil.hasExpired()) {
        constexpr auto retryInterval = std::chrono::milliseconds(250);
        QTimer::singleShot(
            retryInterval, context, [context, window, done = std::move(done), busyUntil, read]() mutable {
                if (read.isCancelled()) {
                    Log::line(lcAccessibility(), QStringLiteral("🟡 Selection: no longer asked for, the read ends"));
                    return;
                }
                getSelectedText(context, window, std::move(done), busyUntil, read);
            });
        return;
    }
    ScriptQueue::enqueue(
        [guard = QPointer<QObject>(context), window, done = std::move(done), read]() -> ScriptQueue::FinalStep {
            const QString copied = selectedTextByCopying(window, read);
            return [guard, done, copied, read] {
                if (guard && !read.isCancelled())
                    done(copied);
            };
        });
}

QString ActiveApp::selectedTextByCopying(quint64 window, const SelectionRead& read)
{
    if (read.isCancelled())
        return QString();
    const std::shared_ptr<Workspace> workspace = Platform::services().workspace;
    if (!workspace || !window)
        return selectedTextByCopying();
    // What the application holds highlighted needs no keystroke, and reaches us whatever holds the keyboard.
    if (const std::optional<QString> highlighted = workspace->highlightedTextOf(window);
        highlighted && !highlighted->trimmed().isEmpty())
        return *highlighted;
    const std::optional<bool> terminal =
        GuiThread::call<std::optional<bool>>([&] { return std::optional(workspace->isTerminalWindow(window)); });
    if (terminal.value_or(true)) {
        // Its program would take Ctrl+C for an interrupt.
        if (terminal)
            Log::line(lcAccessibility(),
                      QStringLiteral("🟡 Selection: a terminal with nothing highlighted, not copied"));
        return QString();
    }
    const auto exchangeKeyboard = [&workspace](std::function<void(Workspace&, std::function<void(bool)>)> step) {
        return GuiThread::ask(
            [&workspace, &step](std::function<void(bool)> answer) { step(*workspace, std::move(answer)); },
            std::chrono::seconds(3));
    };
    if (read.isCancelled())
        return QString();
    const bool lent = exchangeKeyboard([window](Workspace& w, std::function<void(bool)> answer) {
                          w.lendKeyboardTo(window, std::move(answer));
                      }).value_or(false);
    QString copied;
    if (!lent) {
        Log::line(lcAccessibility(), QStringLiteral("🔴 Selection: the window did not get the keyboard, not copied"));
    } else if (!read.isCancelled()) {
        bool sent = false;
        const auto gate = [&read, &sent](const std::function<void()>& keystroke) {
            return read.whileWanted([&keystroke, &sent] {
                keystroke();
                sent = true;
            });
        };
        // A busy application takes the keystroke late: the clipboard is read, and the user's put back,
        // once it has (not before, or its late copy would stay in place of the user's).
        const auto handled = [&workspace, window, &sent] {
            if (sent)
                workspace->waitUntilWindowAnswers(window, lateCopyBound, [] { return GuiThread::closedDown(); });
        };
        copied = copySelectionWithAppleScript(gate, handled);
        if (copied.trimmed().isEmpty())
            copied.clear();
    }
    exchangeKeyboard([](Workspace& w, std::function<void(bool)> answer) { w.takeKeyboardBack(std::move(answer)); });
    return copied;
}

std::optional<QString> ActiveApp::selectedTextFromAttribute(const AXUIElement& focused)
{
    return AX::requiredStringAttribute(focused, AXNames::selectedTextAttribute()).valueOrAbsent();
}

std::optional<ActiveApp::SelectionAnswer> ActiveApp::selectedTextFromTextMarkers(const AXUIElement& focused)
{
    Accessibility& accessibility = Platform::accessibility();
    const AXAttributeResult markers =
        accessibility.copyAttributeValue(focused, AXNames::selectedTextMarkerRangeAttribute());
    if (markers.error != AXError::success || !markers.value)
        return std::nullopt;
    const AXAttributeResult string = accessibility.copyParameterizedAttributeValue(
        focused, AXNames::stringForTextMarkerRangeParameterizedAttribute(), *markers.value);
    if (string.error != AXError::success || !string.value || !string.value->asString())
        return std::nullopt;
    const QString text = *string.value->asString();
    if (!text.trimmed().isEmpty())
        return text;
    return CopyFallback{};
}

QString ActiveApp::selectedTextByCopying()
{
    const QString copied = copySelectionWithAppleScript();
    return copied.trimmed().isEmpty() ? QString() : copied;
}

bool ActiveApp::isThisProgram(const RunningApplication& application)
{
    return XCEnvironment::isSameApplication(application.bundleIdentifier, XCEnvironment::bundleIdentifier());
}

void ActiveApp::insertText(const QString& text, QObject* context, std::function<void()> inserted)
{
    ScriptQueue::enqueue([text,
                          guard = QPointer<QObject>(context),
                          inserted = std::move(inserted)]() -> ScriptQueue::FinalStep {
        const auto notify = [guard, inserted] {
            if (inserted && guard)
                inserted();
        };
        if (!frontmostApplicationHoldsKeyboard().value_or(false)) {
            Log::line(lcAccessibility(),
                      GuiThread::closedDown()
                          ? QStringLiteral("🔴 Quitting: an insertion waiting for its window to get the keyboard "
                                           "back was given up")
                          : QStringLiteral("🔴 Skipping text insertion: the window did not get the keyboard back"));
            return notify;
        }
        // What the user had there goes back once the text has been taken.
        const std::shared_ptr<Pasteboard> pasteboard = Platform::services().pasteboard;
        const PasteboardContents previous = pasteboard ? pasteboard->contents() : PasteboardContents();
        const bool placed = GuiThread::call<bool>([&text, &pasteboard] {
            const std::optional<RunningApplication> application = Platform::workspace().frontmostApplication();
            if (application && isThisProgram(*application)) {
                Log::line(lcAccessibility(),
                          QStringLiteral("🔴 Skipping text insertion for ") + describe(application->bundleIdentifier));
                return false;
            }
            pasteboard->setTransientString(text);
            return true;
        });
        if (!placed)
            return notify;
        const auto restore = [pasteboard, previous, notify] {
            pasteboard->restoreAfterTransientString(previous);
            notify();
        };
        if (!answerOnPasteboard(*pasteboard, text)) {
            Log::line(lcAccessibility(),
                      QStringLiteral("🔴 Skipping text insertion: another application kept the clipboard"));
            return restore;
        }

        pasteWithAppleScript();
        // Cleared sooner, the pasting application would find nothing to take.
        pasteboard->waitUntilTransientStringTaken();
        return restore;
    });
}

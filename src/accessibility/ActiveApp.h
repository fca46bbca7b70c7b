#pragma once

#include "platform/AXTypes.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

struct RunningApplication;

// What the prompt panel and the autocomplete show of the frontmost application.
struct FrontmostApplicationInfo
{
    std::optional<QString> localizedName;
    std::optional<QString> windowTitle;
    std::optional<QImage> icon;
};

// The frontmost application: its name, focused window title and icon; its selected text; insertion of
// text into its focused field by pasting.
class ActiveApp
{
public:
    static ActiveApp& shared();

    // Applications that get "AXManualAccessibility" switched on (exact localized names).
    static inline const QStringList manualAccessibilityAppNames{
        QStringLiteral("Code"),
        QStringLiteral("Cursor"),
        QStringLiteral("Slack"),
        QStringLiteral("Arc"),
        QStringLiteral("Spark Desktop"),
        QStringLiteral("Brave Browser"),
        QStringLiteral("Google Chrome"),
        QStringLiteral("Safari"),
        QStringLiteral("Microsoft Edge"),
        QStringLiteral("Firefox"),
        QStringLiteral("Opera"),
        QStringLiteral("Vivaldi"),
        QStringLiteral("Yandex Browser"),
        QStringLiteral("Chromium"),
        QStringLiteral("Webkit"),
        QStringLiteral("Webkit2"),
    };

    // Roles in which a selection that cannot be read is never copied.
    static inline const QStringList copyFallbackExcludedRoles{
        QStringLiteral("AXHeader"),
        QStringLiteral("AXGroup"),
        QStringLiteral("AXOutline"),
        QStringLiteral("AXTable"),
        QStringLiteral("AXList"),
    };

    // GUI thread.
    FrontmostApplicationInfo frontmostApplicationInfo();
    std::optional<QImage> appIcon();

    // What the Accessibility ways make of a selection: its text, that only copying it can tell, or that
    // the application is too busy to tell now (an application on its first look, or stopped).
    struct CopyFallback
    { };
    struct Busy
    { };
    using SelectionAnswer = std::variant<QString, CopyFallback, Busy>;

    // A read of the selection under way. cancel() ends it for good: no more asking a busy application, no
    // copy keystroke from then on, and done is not called. Any thread.
    class SelectionRead
    {
    public:
        // Waits while a keystroke of the read is being sent: none follows once this returns.
        void cancel() const
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->cancelled = true;
        }
        bool isCancelled() const { return m_state->cancelled.load(); }
        // Runs the step unless the read is cancelled, holding a cancel back until it is over; true when it ran.
        bool whileWanted(const std::function<void()>& step) const
        {
            const std::lock_guard lock(m_state->mutex);
            if (m_state->cancelled)
                return false;
            step();
            return true;
        }

    private:
        struct State
        {
            std::mutex mutex;
            std::atomic<bool> cancelled{false};
        };
        std::shared_ptr<State> m_state = std::make_shared<State>();
    };

    // Gives the selected text of the window's focused element, or the empty string, to done on the GUI
    // thread; the window is the frontmost application's (Workspace::frontmostWindow) as it was when the
    // user asked, whatever holds the keyboard now (0: the frontmost one now). Accessibility answers at
    // once for an element of the window's own process, done then runs before this returns; a busy
    // application is asked again from the event loop for a while (busyRetryWindow). Otherwise, and always
    // in a terminal (whose accessibility may report another line than the one highlighted), the
    // ScriptQueue tries, in this order, the text the window's process holds highlighted (PRIMARY), then,
    // never in a terminal, a copy keystroke with the keyboard lent to the window; the copy waits for the
    // window's application to have handled it (lateCopyBound) and the user's clipboard goes back after it.
    // done follows from the event loop then, and not at all once the context is gone or the read
    // cancelled; no keystroke is sent after the cancel. GUI thread.
    static SelectionRead getSelectedText(QObject* context, std::function<void(const QString&)> done);
    static SelectionRead getSelectedText(QObject* context, quint64 window, std::function<void(const QString&)> done);
    static constexpr std::chrono::milliseconds busyRetryWindow{15000};
    // How long a copy waits for a busy application to handle its keystroke.
    static constexpr std::chrono::milliseconds lateCopyBound{5000};
    // Pastes the text into the frontmost application's focused field, unless this program is frontmost.
    // Returns at once: the paste is a ScriptQueue sequence. inserted runs on the GUI thread when it is
    // over (also when it was skipped), unless the context is gone by then. Any thread.
    static void insertText(const QString& text, QObject* context = nullptr, std::function<void()> inserted = {});

    // Runs next on the GUI thread once the copies and pastes queued before it are over, so it finds the
    // user's clipboard in place: at once when none is (see ScriptQueue::afterQueued). GUI thread.
    static void afterPendingScripts(QObject* context, std::function<void()> next);

    // The three ways of reading a selection (the first two of the focused element); none when that way
    // cannot tell. GUI thread, except
    // selectedTextByCopying, which blocks for the script and runs in the ScriptQueue.
    static std::optional<QString> selectedTextFromAttribute(const AXUIElement& focused);
    static std::optional<SelectionAnswer> selectedTextFromTextMarkers(const AXUIElement& focused);
    static QString selectedTextByCopying();
    // As selectedTextByCopying, for the window as getSelectedText tells it; nothing once the read is cancelled.
    static QString selectedTextByCopying(quint64 window, const SelectionRead& read);
    // The selection as the Accessibility ways tell it, from an element of the window's process only (any
    // element for window 0). GUI thread.
    static SelectionAnswer selectedTextWithoutCopying(quint64 window = 0);

    // Whether the application is this program (bundle identifiers equal; two absent ones count as equal).
    static bool isThisProgram(const RunningApplication& application);

private:
    ActiveApp();
    static void getSelectedText(QObject* context,
                                quint64 window,
                                std::function<void(const QString&)> done,
                                QDeadlineTimer busyUntil,
                                SelectionRead read);

    // Application icons by bundle identifier; emptied only when a platform is installed. GUI thread only.
    QHash<QString, QImage> m_imageCache;
};

#include "platform/linux/atspi/AtspiFocusedFieldSearch.h"

#include "platform/Log.h"
#include "platform/linux/atspi/AtspiCalls.h"
#include "platform/linux/atspi/AtspiElement.h"
#include "platform/linux/atspi/AtspiEventHub.h"
#include "platform/linux/glib/GErrorSlot.h"
#include "platform/linux/glib/GObjectPtr.h"
#include "platform/linux/x11/X11WindowProperties.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <atspi/atspi.h>
#include <functional>
#include <optional>

namespace {

// The walk looks at no more objects than this, for no longer than this: an application building its
// accessible objects (LibreOffice on first look) answers slowly.
constexpr int searchBudget = 3000;
constexpr auto searchTimeBudget = std::chrono::milliseconds(1000);

qint32 ownPid()
{
    return static_cast<qint32>(QCoreApplication::applicationPid());
}

qint32 parentPid(qint32 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (command) state ppid ...": the command may hold blanks and parentheses, so read after its last ')'.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    return fields.size() > 1 ? fields.at(1).toInt() : 0;
}

bool isAncestor(qint32 ancestor, qint32 pid)
{
    for (int depth = 0; depth < 32 && pid > 1; ++depth) {
        pid = parentPid(pid);
        if (pid == ancestor)
            return true;
    }
    return false;
}

// The better of two focused objects: one with a text interface over one without, then the deeper.
struct FocusedCandidate
{
    GObjectPtr<AtspiAccessible> object;
    bool hasText = false;
    int depth = -1;

    bool isBetterThan(const FocusedCandidate& other) const
    {
        if (hasText != other.hasText)
            return hasText;
        return depth > other.depth;
    }
};

// The best focused object under the window, found by the application itself in one request where its
// toolkit answers such requests (the ATK-based ones: GTK 3, LibreOffice, Chromium); an empty candidate
// when nothing there is focused, none when the toolkit cannot be asked so.
std::optional<FocusedCandidate> focusedByCollection(AtspiAccessible* window)
{
    GObjectPtr<AtspiCollection> collection(atspi_accessible_get_collection_iface(window));
    if (!collection)
        return std::nullopt;
    GObjectPtr<AtspiStateSet> states(atspi_state_set_new(nullptr));
    atspi_state_set_add(states.get(), ATSPI_STATE_FOCUSED);
    GObjectPtr<AtspiMatchRule> rule(atspi_match_rule_new(states.get(),
                                                         ATSPI_Collection_MATCH_ALL,
                                                         nullptr,
                                                         ATSPI_Collection_MATCH_ALL,
                                                         nullptr,
                                                         ATSPI_Collection_MATCH_ALL,
                                                         nullptr,
                                                         ATSPI_Collection_MATCH_ALL,
                                                         FALSE));
    GErrorSlot error;
    GArray* matches = atspi_collection_get_matches(
        collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 0, TRUE, error.out());
    if (!matches)
        return std::nullopt;
    FocusedCandidate best;
    for (guint i = 0; i < matches->len; ++i) {
        GObjectPtr<AtspiAccessible> match(g_array_index(matches, AtspiAccessible*, i));
        if (!match)
            continue;
        GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(match.get()));
        // In tree order: a focused object comes after its focused ancestors, so the index stands for depth.
        FocusedCandidate candidate{std::move(match), bool(text), int(i)};
        if (candidate.isBetterThan(best))
            best = std::move(candidate);
    }
    g_array_free(matches, TRUE);
    return best;
}

} // namespace

using AtspiCalls::childCount;
using AtspiCalls::hasState;

AtspiFocusedFieldSearch::AtspiFocusedFieldSearch(AtspiEventHub& hub)
    : m_hub(hub)
{ }

qint32 AtspiFocusedFieldSearch::frontmostPid()
{
    const X11WindowProperties* windows = X11WindowProperties::ofGuiConnection();
    return windows ? windows->frontPidExcept(ownPid()) : 0;
}

bool AtspiFocusedFieldSearch::belongsTo(qint32 pid, qint32 frontmost)
{
    return frontmost == 0 || pid == frontmost || isAncestor(frontmost, pid) || isAncestor(pid, frontmost);
}

AXUIElement AtspiFocusedFieldSearch::find(qint32 frontmost)
{
    // GTK 4 leaves SHOWING off on its containers, so a visible container is searched too.
    GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return {};
    int budget = searchBudget;
    const QDeadlineTimer deadline(searchTimeBudget);
    const auto outOfTime = [&deadline, &budget] {
        if (!deadline.hasExpired())
            return false;
        budget = 0;
        return true;
    };
    FocusedCandidate best;
    std::function<void(AtspiAccessible*, int)> search = [&](AtspiAccessible* object, int depth) {
        if (--budget < 0 || outOfTime())
            return;
        if (hasState(object, ATSPI_STATE_FOCUSED)) {
            GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(object));
            FocusedCandidate candidate{
                GObjectPtr<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(object))), bool(text), depth};
            if (candidate.isBetterThan(best))
                best = std::move(candidate);
        }
        GErrorSlot error;
        const int count = childCount(object, error.out());
        for (int i = 0; i < count && budget > 0; ++i) {
            GObjectPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(object, i, nullptr));
            if (child && (hasState(child.get(), ATSPI_STATE_SHOWING) || hasState(child.get(), ATSPI_STATE_VISIBLE)))
                search(child.get(), depth + 1);
        }
    };
    GErrorSlot error;
    const int apps = atspi_accessible_get_child_count(desktop.get(), error.out());
    for (int a = 0; a < apps; ++a) {
        GObjectPtr<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), a, nullptr));
        if (!app)
            continue;
        const qint32 pid = m_hub.pidOf(app.get());
        if (pid == 0 || pid == ownPid() || !belongsTo(pid, frontmost))
            continue;
        const int windows = childCount(app.get());
        for (int w = 0; w < windows; ++w) {
            GObjectPtr<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, nullptr));
            if (!window || !hasState(window.get(), ATSPI_STATE_ACTIVE))
                continue;
            // Asking the application is one request; searching its tree is several per object.
            if (std::optional<FocusedCandidate> found = focusedByCollection(window.get()))
                best = std::move(*found);
            else
                search(window.get(), 0);
            // What an unfinished search found may be an ancestor of the focused element, not the element.
            if (outOfTime()) {
                Log::line(lcAccessibility(),
                          QStringLiteral("🔴 Focused element: the search gave up after %1 ms; no answer")
                              .arg(searchTimeBudget.count()));
                return {};
            }
            if (best.object)
                return AtspiElement::accessible(best.object.get(), pid);
        }
    }
    return {};
}

#pragma once

// An onboarding key page reads its stored key off the GUI thread and takes typing once it is shown: the
// test types only after that. Header-only; the test links tav_onboarding (or what brings it in).

#include "onboarding/OnboardingProviderKeyView.h"
#include "support/Deadline.h"

#include <QLineEdit>
#include <QSignalSpy>

namespace Barrier {

// True once the page shows its stored key, at once for any other page; false when it does not within the
// bound.
inline bool keyPageLoaded(QWidget* page)
{
    auto* keyPage = qobject_cast<OnboardingProviderKeyView*>(page);
    if (!keyPage || keyPage->keyField()->isEnabled())
        return true;
    QSignalSpy loaded(keyPage, &OnboardingProviderKeyView::loaded);
    return loaded.wait(Deadline::desktopStepMs);
}

} // namespace Barrier

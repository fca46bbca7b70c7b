#include "AccessibilityTrust.h"

#include "platform/Accessibility.h"
#include "platform/BackgroundRead.h"
#include "platform/Platform.h"

namespace AccessibilityTrust {

void test(QObject* context, std::function<void(bool trusted)> done)
{
    const std::shared_ptr<Accessibility> accessibility = Platform::services().accessibility;
    BackgroundRead::run<bool>(
        context,
        [accessibility] { return accessibility && accessibility->isProcessTrustedWithOptions(false); },
        std::move(done));
}

} // namespace AccessibilityTrust

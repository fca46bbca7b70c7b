#pragma once

// The autocomplete overlay as the hub builds it, and a suggestion for it served by the provider's stand-in
// on loopback. Header-only, for the overlay tests on a real X server.

#include "autocomplete/AutocompleteViewModel.h"
#include "autocomplete/views/AutocompleteView.h"
#include "autocomplete/views/AutocompleteWindowController.h"
#include "autocomplete/views/NonActivatingFloatingPanel.h"
#include "support/OpenAIStandIn.h"
#include "support/OpenAIStreamChunks.h"

#include <QTest>

struct AutocompleteOverlay
{
    AIVendorService service;
    AutocompleteViewModel vm{&service};
    AutocompleteView* view = new AutocompleteView(&vm, QStringLiteral("..."), QColor::fromRgb(147, 147, 147));
    AutocompleteWindowController controller{
        std::make_unique<NonActivatingFloatingPanel>(AutocompleteWindowController::identifier(), QRect(0, 0, 60, 25))};
    NonActivatingFloatingPanel& panel = *controller.window();

    AutocompleteOverlay() { panel.setContentView(view); }

    // The stand-in answers the next request with the text; true once the overlay's model holds it.
    bool suggest(OpenAIStandIn& server, const QString& text)
    {
        server.enqueue(FixtureHttpServer::Reply::stream(
            "text/event-stream", {OpenAIStreamChunks::content(text), OpenAIStreamChunks::done}, 5));
        vm.requestCompletion(QStringLiteral("gpt-4o-mini"), {});
        return QTest::qWaitFor([this, &text] { return vm.autocompleteResponse() == text && !vm.autocompleteTask(); },
                               20000);
    }
};

#pragma once

// The prompt view on the in-memory desktop: settings, a frontmost "TextEdit", the view model and AppState.

#include "aiservice/AIVendorService.h"
#include "prompt/PromptViewModel.h"
#include "prompt/views/PromptView.h"
#include "prompt/views/QuickActionItemRow.h"
#include "settings/AIProvider.h"
#include "settings/Defaults.h"
#include "signals/AppState.h"
#include "support/MemoryDesktop.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <memory>

struct PromptViewFixture
{
    std::unique_ptr<MemoryDesktop> desktop = std::make_unique<MemoryDesktop>(MemoryDesktop::Start::editor);
    AIVendorService service;
    PromptViewModel vm{&service};
    AppState appState;
    // The window the view sits in, as in the panel.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PromptView* view = nullptr;

    PromptViewFixture()
    {
        view = new PromptView(&appState, &vm, QColor::fromRgb(158, 132, 248), window.get());
        window->resize(700, 650);
        // The view hands the current activation value to the model from the event loop.
        QCoreApplication::processEvents();
    }

    ~PromptViewFixture()
    {
        window.reset();
        QCoreApplication::processEvents();
    }

    void showLevel(QuickActionMenuHiearchyLevel level)
    {
        vm.setActiveMenuHierarchyLevel(level);
        vm.setShowQuickItemsMenuView(true);
    }

    QuickActionItemRow* row(int index) const { return view->rows().value(index); }
};

#include "autocomplete/views/AutocompleteWindowController.h"

#include "autocomplete/views/NonActivatingFloatingPanel.h"

AutocompleteWindowController::AutocompleteWindowController(std::unique_ptr<NonActivatingFloatingPanel> window,
                                                           QObject* parent)
    : WindowController(std::move(window), parent)
{ }

AutocompleteWindowController::~AutocompleteWindowController() = default;

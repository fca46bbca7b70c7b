#pragma once

#include "autocomplete/views/WindowController.h"

// The controller of the autocomplete overlay; the hub builds its panel ("autocomplete").
class AutocompleteWindowController : public WindowController
{
    Q_OBJECT

public:
    static QString identifier() { return QStringLiteral("autocomplete"); }

    explicit AutocompleteWindowController(std::unique_ptr<NonActivatingFloatingPanel> window,
                                          QObject* parent = nullptr);
    ~AutocompleteWindowController() override;
};

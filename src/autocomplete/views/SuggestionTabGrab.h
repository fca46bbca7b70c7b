#pragma once

#include <QObject>

class AutocompleteController;
class QWidget;

// Takes the Tab key from the user's application while the view shows a suggestion, so that the Tab
// accepting it is not typed there as well (its press holds the keyboard until the suggestion is in, see
// KeyboardHold); lets it go the moment the suggestion is no longer shown,
// whatever took it away (accepted, dismissed, the placeholder of a new request, the overlay hidden).
// Any other Tab, and every other key, reaches the application untouched.
class SuggestionTabGrab : public QObject
{
    Q_OBJECT

public:
    SuggestionTabGrab(QWidget* view, AutocompleteController* controller);
    ~SuggestionTabGrab() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool suggestionShown() const;
    void update();

    QWidget* const m_view;
    AutocompleteController* const m_controller;
    bool m_grabbed = false;
};

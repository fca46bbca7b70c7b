#include "prompt/QuickActionMenu.h"

namespace {

using Level = QuickActionMenuHiearchyLevel;
using Behavior = QuickActionItemBehavior;

// Everything an entry does not say otherwise.
QuickActionItem entry(QString title, QString icon, Behavior behavior, QString instructions = genericInstructions())
{
    QuickActionItem item;
    item.id = QUuid::createUuid();
    item.icon = std::move(icon);
    item.title = std::move(title);
    item.actionIcon = QStringLiteral("return.left");
    item.behavior = behavior;
    item.instructions = std::move(instructions);
    return item;
}

QuickActionItem subMenu(QString title, QString icon, Level child)
{
    QuickActionItem item = entry(std::move(title), std::move(icon), Behavior::subMenu);
    item.actionIcon = QStringLiteral("arrow.forward");
    item.child = child;
    return item;
}

QuickActionItem askAIEntry(bool supportsModelSelection)
{
    QuickActionItem item = subMenu(QStringLiteral("Ask AI"), QStringLiteral("wand.and.stars.inverse"), Level::askAI);
    item.supportsModelSelection = supportsModelSelection;
    return item;
}

QList<QuickActionItem> initialEntries()
{
    QuickActionItem run = entry(QStringLiteral("Ask AI"), QStringLiteral("arrow.forward"), Behavior::completion);
    run.isDefaultAction = true;
    run.supportsModelSelection = true;
    return {run};
}

QList<QuickActionItem> mainEntries()
{
    QuickActionItem regenerate =
        entry(QStringLiteral("Regenerate"), QStringLiteral("arrow.clockwise"), Behavior::regenerate);
    regenerate.supportsModelSelection = true;
    return {
        askAIEntry(true),
        entry(QStringLiteral("Copy to clipboard"), QStringLiteral("clipboard"), Behavior::copyToClipboard),
        entry(QStringLiteral("Insert in %@"), QStringLiteral("arrow.down.left"), Behavior::insert),
        regenerate,
    };
}

QList<QuickActionItem> askAIEntries()
{
    const auto prompt = [](const char* title, const char* icon, const char* instructions) {
        return entry(
            QString::fromUtf8(title), QString::fromUtf8(icon), Behavior::asisPrompt, QString::fromUtf8(instructions));
    };
    return {
        prompt("Fix spelling and grammar",
               "character.cursor.ibeam",
               "Review the text for spelling and grammatical errors. For each error found, present the incorrect "
               "version with a strikethrough followed by the correct version. Format like this: '~~incorrect~~ "
               "correct'. Do not explain the corrections. Present only the corrected text with strikethroughs for "
               "errors. If no errors are found, return the original text unchanged."),
        prompt("Improve writing",
               "pencil.and.scribble",
               "Enhance the overall quality of the writing without changing its core message. Focus on improving "
               "clarity, coherence, and style. Suggest better word choices, refine sentence structures, and enhance "
               "the flow of ideas. Provide only the revised version of the text without any explanations or "
               "comments on the improvements made."),
        subMenu(QStringLiteral("Change Language"), QStringLiteral("globe"), Level::translate),
        subMenu(QStringLiteral("Change tone"), QStringLiteral("horn"), Level::changeTone),
        subMenu(QStringLiteral("Developer Utilities"), QStringLiteral("hammer"), Level::developerUtilities),
        prompt("Make shorter",
               "decrease.quotelevel",
               "Condense the given text while preserving its core message. Remove redundant information, simplify "
               "complex sentences, and focus on the most important points. Aim for brevity without losing essential "
               "content."),
        prompt("Make longer",
               "increase.quotelevel",
               "Expand the given text with additional details, examples, or explanations. Elaborate on key points, "
               "provide context where needed, and add relevant information to enhance understanding. Ensure the "
               "expansion remains coherent and relevant to the original message."),
        prompt("Simplify",
               "arrow.up.and.down.text.horizontal",
               "Rewrite the text using simpler language and structure. Replace complex terms with everyday words, "
               "break down long sentences, and explain difficult concepts in plain language. Aim for clarity and "
               "ease of understanding for a general audience."),
        prompt("Explain",
               "doc.text.magnifyingglass",
               "Provide a detailed explanation of the given text or concept. Break down complex ideas, define "
               "technical terms, offer examples, and provide context. Anticipate potential questions and address "
               "them in your explanation. Aim for thorough understanding."),
        prompt("Summarize",
               "text.badge.checkmark",
               "Create a concise summary of the main points in the given text. Identify and distill the key ideas, "
               "omitting minor details. Ensure the summary provides a clear overview of the original content in a "
               "significantly shorter form."),
        prompt("Find action points",
               "list.star",
               "Analyze the text and extract actionable items or next steps. Identify specific tasks, decisions to "
               "be made, or actions to be taken based on the content. Present these as a clear, prioritized list of "
               "action points."),
        prompt("Make amateur style",
               "pencil.and.scribble",
               "Rewrite the text to mimic an amateur or novice style. Introduce minor grammatical errors, use "
               "simpler vocabulary, and structure sentences less formally. Add a touch of enthusiasm or uncertainty "
               "typical of someone new to the subject, while maintaining the core message."),
    };
}

QList<QuickActionItem> translateEntries()
{
    QList<QuickActionItem> entries;
    for (const char* language : {"English",
                                 "Turkish",
                                 "Mandarin",
                                 "Spanish",
                                 "Portuguese",
                                 "Japanese",
                                 "Hindi",
                                 "Arabic",
                                 "Bengali",
                                 "Russian",
                                 "Punjabi"})
        entries.append(entry(QString::fromUtf8(language), QStringLiteral("globe"), Behavior::translate));
    return entries;
}

QList<QuickActionItem> changeToneEntries()
{
    const auto tone = [](const char* title, const char* instructions) {
        return entry(
            QString::fromUtf8(title), QStringLiteral("horn"), Behavior::changeTone, QString::fromUtf8(instructions));
    };
    return {
        tone("Casual",
             "Rephrase the text in a relaxed, everyday manner. Use contractions, simple language, and a "
             "conversational style. Avoid formal structures and complex vocabulary."),
        tone("Informal",
             "Rewrite the text in a laid-back, colloquial style. Incorporate slang (where appropriate), use more "
             "personal pronouns, and keep sentences short and simple."),
        tone("Friendly",
             "Adjust the text to sound warm and approachable. Use positive language, express empathy, and include "
             "personal touches. Make the reader feel valued and understood."),
        tone("Professional",
             "Transform the text to be more formal and business-like. Use proper grammar, avoid contractions, and "
             "employ industry-specific terminology where appropriate. Maintain a respectful and authoritative tone."),
        tone("Urgent",
             "Rewrite the text to convey a sense of immediacy. Use active voice, short sentences, and strong, direct "
             "language. Emphasize time-sensitive elements and call for prompt action."),
        tone("Persuasive",
             "Rephrase the text to be more convincing. Use rhetorical devices, emotional appeals, and logical "
             "arguments. Anticipate and address potential objections, and guide the reader towards a specific "
             "viewpoint or action."),
        tone("Humorous",
             "Inject humor into the text. Use wordplay, puns, or situational comedy as appropriate. Be mindful of the "
             "context and ensure the humor is appropriate and doesn't overshadow the main message."),
    };
}

QList<QuickActionItem> developerUtilityEntries()
{
    const auto utility = [](const char* title, const char* icon, const char* instructions) {
        return entry(QString::fromUtf8(title),
                     QString::fromUtf8(icon),
                     Behavior::developerUtility,
                     QString::fromUtf8(instructions));
    };
    return {
        utility("JSON Parse/Stringify",
                "curlybraces",
                "Parse JSON strings into structured data or convert data structures to JSON strings. Ask for the JSON "
                "string or data structure, then perform the requested operation."),
        utility("URL Encode/Decode",
                "link",
                "Encode URLs to ensure they are valid and safe for transmission, or decode encoded URLs back to their "
                "original form. Request the URL or encoded string from the user."),
        utility("Base64 Encode/Decode",
                "lock",
                "Convert data to Base64 encoding or decode Base64 strings back to their original form. Ask for the "
                "input string and whether to encode or decode."),
        utility("RegEx Match/Replace",
                "magnifyingglass",
                "Assist with regular expression patterns for matching or replacing text. Request the input string, "
                "the regex pattern, and whether to match or replace."),
        utility("Get String Length",
                "123.rectangle",
                "Calculate and return the length of a given string. Ask the user for the input string."),
        utility("Substring",
                "rectangle.and.pencil.and.ellipsis",
                "Extract a portion of a string based on specified start and end positions. Request the input string "
                "and the desired start and end indices."),
        utility("String Replace",
                "arrow.up.right.and.arrow.down.left.rectangle",
                "Replace specified substrings within a larger string. Ask for the original string, the substring to "
                "replace, and the replacement string."),
        utility("Trim Whitespace",
                "scissors",
                "Remove leading and trailing whitespace from a string. Request the input string from the user."),
        utility("Convert to lowercase/uppercase",
                "a",
                "Transform text to all lowercase or all uppercase. Ask for the input string and whether to convert to "
                "lower or upper case."),
        utility("Split String",
                "point.3.filled.connected.trianglepath.dotted",
                "Divide a string into an array of substrings based on a specified delimiter. Request the input string "
                "and the delimiter to use for splitting."),
        utility("Join Array",
                "list.bullet",
                "Combine elements of an array into a single string, optionally using a specified separator. Ask for "
                "the array elements and the desired separator."),
        utility("Format Date",
                "calendar",
                "Convert dates between different formats or create formatted date strings. Request the input date and "
                "the desired output format."),
        utility("Validate Email Address",
                "envelope",
                "Check if a given string is a valid email address format. Ask the user for the email address to "
                "validate."),
        utility("Validate URL",
                "checkmark.seal",
                "Verify if a given string is a valid URL format. Request the URL to validate from the user."),
        utility("Generate UUID",
                "number",
                "Create a new Universally Unique Identifier (UUID). No input required; generate and return a new "
                "UUID."),
        utility("Hash (e.g., MD5, SHA-256)",
                "lock.circle",
                "Generate hash values for given input using various hashing algorithms. Ask for the input string and "
                "the desired hashing algorithm."),
        utility("Escape/Unescape HTML",
                "chevron.left.slash.chevron.right",
                "Convert special characters to HTML entities or vice versa. Request the input string and whether to "
                "escape or unescape."),
        utility("Prettify/Minify JSON/XML/CSS/JavaScript",
                "text.alignleft",
                "Format code for readability or minimize it for efficiency. Ask for the input code, the language "
                "(JSON/XML/CSS/JavaScript), and whether to prettify or minify."),
        utility("Parse Query String",
                "arrow.triangle.branch",
                "Extract key-value pairs from a URL query string. Request the query string from the user."),
        utility("Convert between Date Formats",
                "clock",
                "Transform dates from one format to another. Ask for the input date, its current format, and the "
                "desired output format."),
    };
}

} // namespace

QString genericInstructions()
{
    return QStringLiteral("You are a helpful assistant.");
}

QuickActionMenuTable makeDefaultQuickActionMenu()
{
    const QList<QuickActionItem> askAI = askAIEntries();
    // The text actions are the askAI entries themselves (same ids), behind an entry of their own.
    QList<QuickActionItem> askAIWithTextActions{askAIEntry(false)};
    askAIWithTextActions.append(askAI);

    QuickActionMenuTable table;
    table[Level::empty] = {};
    table[Level::initial] = initialEntries();
    table[Level::main] = mainEntries();
    table[Level::askAI] = askAI;
    table[Level::askAIWithTextActions] = askAIWithTextActions;
    table[Level::cancel] = {
        entry(QStringLiteral("Cancel generating"), QStringLiteral("slash.circle.fill"), Behavior::cancel)};
    table[Level::translate] = translateEntries();
    table[Level::changeTone] = changeToneEntries();
    table[Level::developerUtilities] = developerUtilityEntries();
    return table;
}

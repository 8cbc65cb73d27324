/*
 * Dispatches the tool's command line. RunCommandLine handles the tool-wide help and version
 * switches, finds the named command in the table Commands() returns, and has Parse split the rest
 * into options and arguments. That table drives everything else: help and usage lines are printed
 * from its entries, Parse accepts only the options an entry lists, and the argument count is
 * checked against the entry's bounds before its Run gets the parsed line. A usage failure is
 * reported through UsageError and ends with the usage exit status.
 */
#include "tools/CommandLine.h"

#include "platform/base/Limits.h"
#include "platform/convert/PageSelection.h"
#include "store/CollectionRules.h"
#include "store/ImageList.h"
#include "tools/Commands.h"
#include "tools/Escaping.h"
#include "tools/Report.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace {

struct TOptionHelp {
    std::string Name;   // without its dashes: "data"
    std::string Value;  // the value's name in help ("DIR"), or empty for a switch
    std::string Help;
};

struct TArgumentHelp {
    std::string Name;
    std::string Help;
};

// A command line as a command receives it: options given, and its arguments in order.
struct TParsed {
    // A switch maps to an empty string; an option given twice keeps the last value, since Parse
    // assigns over the earlier one.
    std::map<std::string, std::string> Options;
    std::vector<std::string> Arguments;
    bool IsSet(const std::string& name) const { return Options.count(name) != 0; }
};

// The largest size_t, so a count can never exceed a MaxArguments set to it.
constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

struct TCommandHelp {
    std::string Name;
    std::string Syntax;  // the arguments as the usage line shows them: "FILE..."
    std::string Summary;
    std::string Description;
    std::vector<TArgumentHelp> Arguments;
    std::vector<TOptionHelp> Options;
    std::size_t MinArguments = 0;
    std::size_t MaxArguments = kNoLimit;
    std::string ArgumentsWrong;  // the usage error when the count is wrong
    std::function<int(const TParsed&)> Run;
};

const TOptionHelp kDataOption{"data", "DIR", "the Data folder to work on (by default the one beside the program)"};

// Any --data given, even an empty "--data=", takes the place of DataFolder(), because IsSet only
// asks whether the key is present.
std::string DataFolderOf(const TParsed& line) { return line.IsSet("data") ? line.Options.at("data") : DataFolder(); }

// Returns kExitUsage so a command can return it directly; Parse calls it only for the message and
// returns std::nullopt itself.
int UsageError(const std::string& command, const std::string& what)
{
    ComplainUsage(command, what);
    return kExitUsage;
}

const std::vector<TCommandHelp>& Commands()
{
    // Built once on first call; every call returns the same vector, so RunCommandLine can compare
    // iterators from separate Commands() calls.
    static const std::vector<TCommandHelp> commands = {
        {"add",
         "FILE...",
         "conceal pictures into the Data folder",
         std::string("Conceals each FILE, a PNG, GIF or JPEG picture, into the Data folder as NAME") +
             kConcealedExtension +
             ".\nA PDF book becomes one picture a page (\"NAME - page 03.rzz\"), rendered at 300 dpi;\n"
             "a WebP, HEIF/HEIC or AVIF picture is converted to PNG. An existing file is never replaced:\n"
             "a converted picture whose name is taken gets a number.",
         {{"FILE", "a picture or PDF book to add; it keeps its name, with the extension .rzz"}},
         {kDataOption,
          {"splash", "", std::string("add the one FILE as ") + kSplashName + ", the picture shown first"},
          {"pages", "LIST",
           "the pages of each PDF book to add, such as 2-5,9 (needed past " +
               std::to_string(kMaxPagesWithoutSelection) + " pages)"}},
         1,
         kNoLimit,
         "no FILE given",
         [](const TParsed& line) {
             // The count check in RunCommandLine only knows add's bounds of one to unlimited, so
             // the one-file rule for --splash is enforced here.
             if (line.IsSet("splash") && line.Arguments.size() > 1)
                 return UsageError("add", "--splash takes one FILE only");
             // Left default-constructed when --pages is absent.
             TPageSelection pages;
             if (line.IsSet("pages")) {
                 const auto picked = TPageSelection::Parse(line.Options.at("pages"));
                 // An empty optional means the list did not parse; the raw value goes through
                 // ShownName so odd bytes cannot break the message.
                 if (!picked)
                     return UsageError("add", "--pages takes page numbers and ranges, such as 2-5,9, not '" +
                                                  ShownName(line.Options.at("pages")) + "'");
                 pages = *picked;
             }
             return AddPictures(DataFolderOf(line), line.IsSet("splash"), pages, line.Arguments);
         }},
        {"check",
         "",
         "list what the program will show, and why a file will not",
         "Lists the pictures the program will show, in its order, and says why any other entry of the\n"
         "Data folder will not show, with what to do about it. Changes nothing.\n"
         "Exit status 1 when some file will not show.",
         {},
         {kDataOption},
         0,
         kNoLimit,
         "takes no arguments",
         [](const TParsed& line) {
             // With bounds 0 and kNoLimit the count check never fires for check, so a stray
             // argument is refused here, naming the first one.
             if (!line.Arguments.empty())
                 return UsageError("check", "unexpected argument '" + ShownName(line.Arguments.front()) + "'");
             return CheckCollection(DataFolderOf(line));
         }},
        {"conceal",
         "FILE...",
         "conceal plain pictures where they are",
         "Conceals plain pictures where they are, under their own names and with their permissions.",
         {{"FILE", "a plain PNG, GIF or JPEG picture"}},
         {},
         1,
         kNoLimit,
         "no FILE given",
         [](const TParsed& line) { return ConcealPictures(line.Arguments); }},
        {"export",
         "FILE.rzz OUT",
         "write the plain picture a concealed file holds",
         "Writes the plain picture that a concealed file holds to OUT; OUT is never replaced.\n"
         "OUT's extension must fit the picture's format (.png, .gif, .jpg or .jpeg).",
         {{"FILE.rzz", "the concealed picture file"},
          {"OUT",
           "the new file; or a folder, into which the picture goes under its own name and the\n"
           "extension of its format"}},
         {{"rename", "", "give OUT the extension of the picture's format when it has another one"}},
         2,
         2,
         "expects FILE.rzz and OUT",
         [](const TParsed& line) { return ExportPicture(line.Arguments[0], line.Arguments[1], line.IsSet("rename")); }},
    };
    return commands;
}

const TOptionHelp kHelpOption{"help", "", "show this help"};

std::string OptionColumn(const TOptionHelp& option)
{
    // Only help gets the short form, matching Parse, which also accepts "-h".
    std::string text = option.Name == "help" ? "-h, --help" : "--" + option.Name;
    if (!option.Value.empty())
        text += " " + option.Value;
    return text;
}

// Help text in two columns, the second one's continuation lines indented under it.
void PrintRows(const std::vector<std::pair<std::string, std::string>>& rows)
{
    // Width counts bytes, not terminal columns, so a left column holding multi-byte characters can
    // push its own row's right column further along.
    std::size_t width = 0;
    for (const auto& [left, right] : rows)
        width = std::max(width, left.size());
    for (const auto& [left, right] : rows) {
        std::string text = right;
        // Each continuation line is indented by width + 4 spaces: the two-space margin, the padded
        // column and the two-space gap; with width 8 that is 12 spaces, putting it under the right
        // column's first character. The search resumes after the newline, inside the inserted
        // spaces, so each newline is indented once.
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            text.insert(at + 1, std::string(width + 4, ' '));
        std::printf("  %-*s  %s\n", static_cast<int>(width), left.c_str(), text.c_str());
    }
}

std::string UsageLine(const TCommandHelp& command)
{
    // For export this gives kToolName followed by "export [--rename] [--] FILE.rzz OUT"; check has
    // no Syntax, so its line gets no "[--]".
    std::string line = std::string(kToolName) + " " + command.Name;
    for (const TOptionHelp& option : command.Options)
        line += " [" + OptionColumn(option) + "]";
    if (!command.Syntax.empty())
        line += " [--] " + command.Syntax;
    return line;
}

void PrintCommandHelp(const TCommandHelp& command)
{
    std::printf("Usage: %s\n\n%s\n", UsageLine(command).c_str(), command.Description.c_str());
    if (!command.Arguments.empty()) {
        std::printf("\nArguments:\n");
        std::vector<std::pair<std::string, std::string>> rows;
        for (const TArgumentHelp& argument : command.Arguments)
            rows.emplace_back(argument.Name, argument.Help);
        PrintRows(rows);
    }
    std::printf("\nOptions:\n");
    std::vector<std::pair<std::string, std::string>> rows;
    for (const TOptionHelp& option : command.Options)
        rows.emplace_back(OptionColumn(option), option.Help);
    rows.emplace_back(OptionColumn(kHelpOption), kHelpOption.Help);
    PrintRows(rows);
    // Only commands that take arguments get the hint about "--"; export's example needs two of
    // them.
    if (!command.Syntax.empty())
        std::printf("\nA name that begins with a dash goes after --, which ends the options:\n  %s %s -- -%s\n",
                    kToolName, command.Name.c_str(), command.Name == "export" ? "owl.rzz owl.png" : "cat.png");
}

void PrintToolHelp()
{
    std::printf("Usage: %s COMMAND [OPTIONS] [ARGUMENTS]\n\n", kToolName);
    std::printf("Makes and checks the concealed picture files that Frimble Colouring Pictures shows.\n\n");
    std::printf("Commands:\n");
    std::vector<std::pair<std::string, std::string>> rows;
    for (const TCommandHelp& command : Commands())
        rows.emplace_back(command.Name, command.Summary);
    PrintRows(rows);
    std::printf("\nOptions:\n");
    PrintRows({{"-h, --help", "show this help"}, {"--version", "show the version"}});
    std::printf(
        "\nRun '%s COMMAND --help' for one command's arguments and options.\n"
        "Exit status: 0 when all went well, 1 when some file failed, 2 for a usage error.\n",
        kToolName);
}

// Options until "--" or the end; an argument that starts with '-' and names no option is a mistake,
// explained with the "--" that makes it a name.
std::optional<TParsed> Parse(const TCommandHelp& command, const std::vector<std::string>& arguments, bool& help)
{
    TParsed line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Everything after "--", anything under two characters such as a lone "-", and anything
        // not starting with '-' is an argument.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            line.Arguments.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Help ends the parse at once; later arguments are not looked at, so an unknown option
        // after --help is not reported.
        if (argument == "-h" || argument == "--help") {
            help = true;
            return line;
        }
        // For "--pages=2-5" the name is "pages" and the value "2-5"; without '=' the name runs to
        // the end.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        // Requiring argument[1] to be '-' refuses single-dash forms: "-pages" would otherwise
        // yield the name "ages".
        const auto option = std::find_if(command.Options.begin(), command.Options.end(),
                                         [&](const TOptionHelp& o) { return argument[1] == '-' && o.Name == name; });
        if (option == command.Options.end()) {
            UsageError(command.Name, "unknown option '" + ShownName(argument) + "' (a name that begins with a dash " +
                                         "goes after --: " + kToolName + " " + command.Name + " -- " +
                                         ShownName(argument) + ")");
            return std::nullopt;
        }
        // A switch written with "=value" is refused rather than having the value ignored.
        if (option->Value.empty()) {
            if (equals != std::string::npos) {
                UsageError(command.Name, "--" + option->Name + " takes no value");
                return std::nullopt;
            }
            line.Options[option->Name] = {};
        } else if (equals != std::string::npos) {
            line.Options[option->Name] = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            line.Options[option->Name] = arguments[++i];
        } else {
            UsageError(command.Name, "--" + option->Name + " needs a " + option->Value);
            return std::nullopt;
        }
    }
    return line;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments)
{
    // arguments[0] is the program, so fewer than two means no command word; the empty command name
    // makes the complaint tool-wide.
    if (arguments.size() < 2)
        return UsageError({}, "no command given");
    const std::string& first = arguments[1];
    if (first == "-h" || first == "--help") {
        PrintToolHelp();
        return kExitSuccess;
    }
    if (first == "--version") {
        std::printf("%s %s\n", kToolName, FRIMBLE_VERSION);
        return kExitSuccess;
    }
    const auto command = std::find_if(Commands().begin(), Commands().end(),
                                      [&](const TCommandHelp& known) { return known.Name == first; });
    if (command == Commands().end()) {
        // An option placed before the command, such as "--data DIR add", gets a hint that options
        // follow the command; a lone "-" is reported as an unknown command.
        if (first.size() > 1 && first[0] == '-')
            return UsageError({}, "unknown option '" + ShownName(first) + "'; options follow the command");
        return UsageError({}, "unknown command '" + ShownName(first) + "'");
    }

    bool help = false;
    const std::optional<TParsed> line =
        Parse(*command, std::vector<std::string>(arguments.begin() + 2, arguments.end()), help);
    // Help is tested before the result, since Parse returns a line when it sees help.
    if (help) {
        PrintCommandHelp(*command);
        return kExitSuccess;
    }
    // Parse has already printed the reason.
    if (!line)
        return kExitUsage;
    const std::size_t count = line->Arguments.size();
    // Export's Run indexes Arguments[0] and [1] without checking, relying on this test with both
    // bounds at 2; three arguments give 3 > 2 and the message "expects FILE.rzz and OUT".
    if (count < command->MinArguments || count > command->MaxArguments)
        return UsageError(command->Name, command->ArgumentsWrong);
    return command->Run(*line);
}

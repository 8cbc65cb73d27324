// frimble-pictures: makes and checks the concealed picture files that Frimble Colouring Pictures shows.
// The command line is read with Qt's parser; the commands themselves (Commands.h) see plain paths.
//
// File names are bytes, and need not be UTF-8. Qt's own argument list decodes them as UTF-8 and turns
// every byte that is none into U+FFFD, so a name like "caf\xE9.png" could no longer be opened. The parser
// is given the arguments as Latin-1 instead, one character for each byte: the options it looks for are
// ASCII and match all the same, and each argument turns back into exactly its bytes.
#include "platform/decoding/PictureDecoding.h"
#include "store/CollectionRules.h"
#include "store/ImageList.h"
#include "tools/Commands.h"
#include "tools/Escaping.h"
#include "tools/Report.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kDescription =
    "Makes and checks the concealed picture files that Frimble Colouring Pictures shows.\n"
    "\n"
    "Commands:\n"
    "  add [--data DIR] [--splash] FILE...  conceal pictures into the Data folder\n"
    "  check [--data DIR]                   list what the program will show, and why a file will not\n"
    "  conceal FILE...                      conceal plain pictures where they are\n"
    "  export FILE.rzz OUT                  write the plain picture a concealed file holds\n"
    "\n"
    "Run 'frimble-pictures COMMAND --help' for one command's options.\n"
    "Exit status: 0 when all went well, 1 when some file failed, 2 for a usage error.";

QStringList ArgumentsAsBytes(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLatin1(argv[i]);
    return arguments;
}

std::string Bytes(const QString& argument) { return argument.toLatin1().toStdString(); }

std::string Path(const QString& argument) { return Bytes(argument); }

std::vector<std::string> Paths(const QStringList& arguments)
{
    std::vector<std::string> paths;
    for (const QString& argument : arguments)
        paths.push_back(Path(argument));
    return paths;
}

// Qt's help names the program by the path it was started with; ours names it as users type it.
[[noreturn]] void ShowHelp(const QCommandLineParser& parser)
{
    QString text = parser.helpText();
    const QString usage = "Usage: " + QCoreApplication::arguments().constFirst();
    if (text.startsWith(usage))
        text.replace(0, usage.size(), QString("Usage: ") + kToolName);
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::exit(kExitSuccess);
}

bool HelpAsked(const QCommandLineParser& parser) { return parser.isSet("help") || parser.isSet("help-all"); }

int Usage(const QString& what)
{
    ComplainUsage(ShownName(Bytes(what)));
    return kExitUsage;
}

// One command's own parser: its options, then its arguments after the command's name.
class TCommandLine {
public:
    TCommandLine(const QString& command, const QString& description)
    {
        parser_.setApplicationDescription(description);
        parser_.addHelpOption();
        parser_.addPositionalArgument(command, QString(), command);
    }

    void AddOption(const QCommandLineOption& option) { parser_.addOption(option); }
    void AddArgument(const QString& name, const QString& description, const QString& syntax)
    {
        parser_.addPositionalArgument(name, description, syntax);
    }

    // Parses program name, command and the rest; false after a usage error has been reported.
    bool Parse(const QStringList& arguments, int& status)
    {
        if (!parser_.parse(arguments)) {
            status = Usage(parser_.errorText());
            return false;
        }
        if (HelpAsked(parser_))
            ShowHelp(parser_);
        arguments_ = parser_.positionalArguments().mid(1);  // the command's name comes first
        return true;
    }

    const QStringList& Arguments() const { return arguments_; }
    bool IsSet(const QCommandLineOption& option) const { return parser_.isSet(option); }
    QString Value(const QCommandLineOption& option) const { return parser_.value(option); }

private:
    QCommandLineParser parser_;
    QStringList arguments_;
};

const QCommandLineOption& DataOption()
{
    static const QCommandLineOption option(
        "data", "The Data folder to work on (by default the one beside the program).", "DIR");
    return option;
}

std::string DataFolderOf(const TCommandLine& line)
{
    return line.IsSet(DataOption()) ? Path(line.Value(DataOption())) : DataFolder();
}

int Add(const QStringList& arguments)
{
    TCommandLine line("add", QStringLiteral("Conceals each FILE (a PNG, GIF or JPEG picture) into the Data folder as "
                                            "NAME%1.\nAn existing file is never replaced.")
                                 .arg(QLatin1String(kConcealedExtension)));
    const QCommandLineOption splash(
        "splash", QStringLiteral("Add the one FILE as %1, the picture shown first.").arg(QLatin1String(kSplashName)));
    line.AddOption(DataOption());
    line.AddOption(splash);
    line.AddArgument("FILE", "The pictures to add.", "FILE...");
    int status = kExitSuccess;
    if (!line.Parse(arguments, status))
        return status;
    if (line.Arguments().isEmpty())
        return Usage("add: no FILE given");
    if (line.IsSet(splash) && line.Arguments().size() > 1)
        return Usage("add: --splash takes one FILE only");
    return AddPictures(DataFolderOf(line), line.IsSet(splash), Paths(line.Arguments()));
}

int Check(const QStringList& arguments)
{
    TCommandLine line("check",
                      "Lists the pictures the program will show, in its order, and says why any other file\n"
                      "will not show. Changes nothing. Exit status 1 when some file will not show.");
    line.AddOption(DataOption());
    int status = kExitSuccess;
    if (!line.Parse(arguments, status))
        return status;
    if (!line.Arguments().isEmpty())
        return Usage("check: unexpected argument '" + line.Arguments().first() + "'");
    return CheckCollection(DataFolderOf(line));
}

int Conceal(const QStringList& arguments)
{
    TCommandLine line("conceal", "Conceals plain pictures where they are, under their own names.");
    line.AddArgument("FILE", "The plain pictures to conceal.", "FILE...");
    int status = kExitSuccess;
    if (!line.Parse(arguments, status))
        return status;
    if (line.Arguments().isEmpty())
        return Usage("conceal: no FILE given");
    return ConcealPictures(Paths(line.Arguments()));
}

int Export(const QStringList& arguments)
{
    TCommandLine line("export",
                      "Writes the plain picture that a concealed file holds to OUT; OUT is never replaced.\n"
                      "When OUT is a folder, the picture goes into it under its own name.");
    line.AddArgument("FILE.rzz", "The concealed picture file.", "FILE.rzz");
    line.AddArgument("OUT", "Where the plain picture goes.", "OUT");
    int status = kExitSuccess;
    if (!line.Parse(arguments, status))
        return status;
    if (line.Arguments().size() != 2)
        return Usage("export: expects FILE.rzz and OUT");
    return ExportPicture(Path(line.Arguments()[0]), Path(line.Arguments()[1]));
}

}  // namespace

int main(int argc, char** argv)
{
    // Before Qt and before any thread: every command decodes in processes forked from here on.
    if (!StartPictureDecoding()) {
        std::perror("frimble-pictures: cannot start the picture decoder");
        return 1;
    }
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(kToolName);
    QCoreApplication::setApplicationVersion(FRIMBLE_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument("COMMAND", "add, check, conceal or export.", "COMMAND [ARGUMENTS...]");
    // Everything from the command's name on belongs to the command's own parser.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QStringList arguments = ArgumentsAsBytes(argc, argv);
    if (!parser.parse(arguments))
        return Usage(parser.errorText());
    if (parser.isSet("version"))
        parser.showVersion();
    if (HelpAsked(parser))
        ShowHelp(parser);

    const QStringList rest = parser.positionalArguments();
    if (rest.isEmpty())
        return Usage("no command given");
    const QStringList commandLine = QStringList{arguments.first()} + rest;
    const std::vector<std::pair<QString, std::function<int(const QStringList&)>>> commands = {
        {"add", Add}, {"check", Check}, {"conceal", Conceal}, {"export", Export}};
    for (const auto& [name, run] : commands)
        if (rest.first() == name)
            return run(commandLine);
    return Usage("unknown command '" + rest.first() + "'");
}

/*
 * Parses the command line with QCommandLineParser and accepts only -h/--help and -v/--version,
 * with no positional arguments. Any other input gives Refuse with exit code 2 and a one-line
 * reason. When both options are set, help wins over version. With neither set, the result stays
 * Run with exit code 0.
 */
#include "app/options.h"

#include <QCommandLineParser>

namespace Options {

// KXR_VERSION must be defined at build time as a string literal.
QString version() { return QStringLiteral(KXR_VERSION); }

Parsed parse(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption showVersion(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(showVersion);
    Parsed p;
    auto refuse = [&](const QString& why) {
        p.action = Parsed::Refuse;
        p.exitCode = 2;
        p.text = QStringLiteral("kxr：%1\n可用的选项见 kxr --help。\n").arg(why);
        return p;
    };
    // The parser treats the first entry as the program name, so an empty list gets a placeholder
    // name.
    if (!parser.parse(arguments.isEmpty() ? QStringList{QStringLiteral("kxr")} : arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty()) return refuse(QStringLiteral("选项有误"));
        const QString name = unknown.first();
        // A one-letter name gets one dash and a longer one gets two, so an unknown x shows as "-x"
        // and foo as "--foo". Only the first unknown option is reported.
        return refuse(QStringLiteral("不认识的选项“%1%2”").arg(name.size() == 1 ? "-" : "--", name));
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("多余的参数“%1”").arg(parser.positionalArguments().first()));
    if (parser.isSet(help)) {
        p.action = Parsed::Help;
        p.text = QStringLiteral("用法：kxr [选项]\n"
                                "柯星软件通用行业版：小商店的进销存管理。不带选项时打开登录窗口。\n"
                                "\n"
                                "选项：\n"
                                "  -h, --help       显示本说明后退出\n"
                                "  -v, --version    显示版本后退出\n");
    } else if (parser.isSet(showVersion)) {
        p.action = Parsed::Version;
        p.text = QStringLiteral("kxr %1\n").arg(version());
    }
    return p;
}

} // namespace Options

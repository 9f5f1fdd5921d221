/*
 * Checks URL handling by running operations on a Url and comparing the text that results. Most
 * cases sit in tables: a loop builds a fresh Url for a row, applies the row's steps, and compares
 * one string, so a failure shows protocol, host, path and type together. The helpers fields() and
 * text() turn a Url into that string, and parsed() joins the two. Separate tests cover what a row
 * cannot show well: buffer sizes, confined resolving, ownership of parameters, script access, and
 * the neighbouring title, file type and text coder classes.
 */
#include "framework/core/files/url.h"
#include "framework/core/files/urltextcoder.h"
#include "framework/core/files/urlwithtitle.h"
#include "framework/core/messaging/message.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"
#include "platform/zyktext/zyktext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Zyk;

namespace
{

// protocol|host|path|file-or-folder
std::string fields(const Url& url)
{
    return url.getProtocol().toUtf8() + "|" + url.getHostName().toUtf8() + "|" + url.getPath().toUtf8() +
           "|" + (url.getType() == IUrl::kFolder ? "folder" : "file");
}

std::string text(const Url& url, bool withParameters = true)
{
    String out;
    url.getUrl(out, withParameters);
    return out.toUtf8();
}

std::string yesNo(bool value)
{
    return value ? "true" : "false";
}

// One table row. The Url is built from url and type, act works on it and returns a text, and that
// text must equal expected. Rows with an empty url and type 0 start from a blank Url and set their
// parts inside act.
struct Row
{
    const char* what;
    const char* url;
    int32 type;
    // Takes the Url by non-const reference because many rows change it before describing it. The
    // plain function parsed fits here as well as a lambda.
    std::function<std::string(Url&)> act;
    std::string expected;
};

std::string parsed(Url& url)
{
    return fields(url) + " " + text(url);
}

// Every edge case of URLs in one table: a starting URL, what is done to it, and the outcome.
ZYK_BEGIN_GCC12_STRING_BUILDING
const Row kUrlTable[] = {
    // Parsing and the URL text.
    {"file url", "file:///C:/Data/a.txt", IUrl::kDetect, parsed,
     "file||C:/Data/a.txt|file file:///C:/Data/a.txt"},
    {"same as folder", "file:///C:/Data/a.txt", IUrl::kFolder, parsed,
     "file||C:/Data/a.txt|folder file:///C:/Data/a.txt/"},
    {"resource", "resource:///commands.xml", IUrl::kFile, parsed,
     "resource||commands.xml|file resource:///commands.xml"},
    {"local with host", "local://$appsettings/developermode", IUrl::kDetect, parsed,
     "local|$appsettings|developermode|file local://$appsettings/developermode"},
    {"no scheme: drive is the host", "C:/x/", IUrl::kDetect, parsed, "|C:|x|folder ://C:/x/"},
    {"host only", "file://server", IUrl::kDetect, parsed, "file|server||file file://server/"},
    {"folder with empty path gets one slash", "file://host/", IUrl::kFolder, parsed,
     "file|host||folder file://host/"},
    {"path / keeps its slash (detect)", "", 0,
     [](Url& u)
     {
         // With detection a trailing slash means folder and is taken off, as "a/" becomes "a"
         // further down. A path that is nothing but the slash keeps it, since removing it would
         // leave the empty path.
         u.setPath("/", IUrl::kDetect);
         return fields(u);
     },
     "||/|folder"},
    {"path / keeps its slash (file)", "", 0,
     [](Url& u)
     {
         u.setPath("/", IUrl::kFile);
         return fields(u);
     },
     "||/|file"},
    {"path / keeps its slash (keep)", "", 0,
     [](Url& u)
     {
         // kKeep leaves the type the Url already had. The blank Url counts as a file, so "/" stays
         // a file here although kDetect makes it a folder.
         u.setPath("/", IUrl::kKeep);
         return fields(u);
     },
     "||/|file"},
    {"a/ detected as folder", "", 0,
     [](Url& u)
     {
         u.setPath("a/", IUrl::kDetect);
         return fields(u);
     },
     "||a|folder"},
    // The path keeps its "/"; its text carries one more, which parsing takes off again.
    // The text may be a part of the url itself.
    {"its own path as the text", "file://h/a/b", IUrl::kDetect,
     [](Url& u)
     {
         // The path is "a/b". Read as a URL without a scheme it splits into host "a" and path "b",
         // so the old protocol "file" and host "h" must be gone, and the argument must be fully
         // read before the parts are overwritten.
         u.setUrl(u.getPath(), IUrl::kDetect);
         return fields(u);
     },
     "|a|b|file"},
    {"its own protocol as the text", "file:///a", IUrl::kDetect,
     [](Url& u)
     {
         // "file" without "://" is not a protocol: the word lands in the host and the protocol
         // ends up empty.
         u.setUrl(u.getProtocol(), IUrl::kDetect);
         return fields(u);
     },
     "|file||file"},
    {"unknown type code changes nothing", "file:///a/", 7, parsed, "file||a/|file file:///a//"},
    // Parameters.
    {"parameters parsed", "file:///a?a=1&b;c=x%20y", IUrl::kFile,
     [](Url& u)
     {
         // Both "&" and ";" separate entries, but printing uses "&" alone. An entry without "="
         // gets an empty value and prints without "=", as "b" does. Values are held decoded, so
         // "x%20y" reads as "x y" and is encoded again on output.
         IStringDictionary& p = u.getParameters();
         std::string out;
         for (int32 i = 0; i < p.countEntries(); ++i)
             out += String(p.getKeyAt(i)).toUtf8() + "=[" + String(p.getValueAt(i)).toUtf8() + "] ";
         return out + text(u);
     },
     "a=[1] b=[] c=[x y] file:///a?a=1&b&c=x%20y"},
    {"a=1=2 is one entry", "file:///a?a=1=2", IUrl::kFile, [](Url& u) { return text(u); }, "file:///a?1=2"},
    {"empty text keeps parameters", "file:///a?k=v", IUrl::kFile,
     [](Url& u)
     {
         // Setting an empty text clears protocol, host and path but does not touch the parameters,
         // so the count stays 1. Code that reuses a Url has to clear the entries itself if it
         // wants none.
         u.setUrl(String(), IUrl::kFile);
         return fields(u) + " " + std::to_string(u.getParameters().countEntries());
     },
     "|||file 1"},
    {"new text without ? keeps parameters", "file:///a?k=v", IUrl::kFile,
     [](Url& u)
     {
         // Parameters are replaced when the new text brings its own "?". Here it has none, so k=v
         // moves over to the new address.
         u.setUrl(String("file:///b"), IUrl::kFile);
         return text(u);
     },
     "file:///b?k=v"},
    {"umlaut encoded", "file:///a", IUrl::kFile,
     [](Url& u)
     {
         // Parameter text is encoded byte by byte from UTF-8: U+00E4 is C3 A4 and therefore prints
         // as %C3%A4. The path is treated differently, see the utf-8 path row.
         u.getParameters().setEntry(*String("k").getTextObject(), *String(u"\u00e4").getTextObject());
         return text(u);
     },
     "file:///a?k=%C3%A4"},
    // Names and extensions.
    {"name without extension of .settings", "file:///x/.settings", IUrl::kFile,
     [](Url& u)
     {
         String name;
         // The false asks for the name without its extension. The single dot of ".settings" is its
         // first character, so the whole name counts as extension and nothing is left.
         u.getName(name, false);
         return "[" + name.toUtf8() + "]";
     },
     "[]"},
    {"extension lower case", "file:///x/A.TXT", IUrl::kFile,
     [](Url& u)
     {
         // The extension is handed out in lower case whatever the path holds, so callers can
         // compare it directly.
         String ext;
         bool found = u.getExtension(ext);
         return ext.toUtf8() + " " + yesNo(found);
     },
     "txt true"},
    {"no extension", "file:///x.d/README", IUrl::kFile,
     [](Url& u)
     {
         // The dot in the folder name "x.d" must not count: the search for an extension is limited
         // to the last path component.
         String ext;
         return yesNo(u.getExtension(ext));
     },
     "false"},
    {"extension already there", "file:///a.XML", IUrl::kFile,
     [](Url& u)
     {
         // With false the extension is added unless it is there already. The comparison ignores
         // case, so "a.XML" neither grows a second extension nor changes its spelling.
         u.setExtension("xml", false);
         return u.getPath().toUtf8();
     },
     "a.XML"},
    {"extension appended", "file:///a.txt", IUrl::kFile,
     [](Url& u)
     {
         // A different extension is kept and the new one goes behind it: "a.txt" becomes
         // "a.txt.xml". Passing true replaces it instead, as the next row shows.
         u.setExtension("xml", false);
         return u.getPath().toUtf8();
     },
     "a.txt.xml"},
    {"extension replaced", "file:///d/a.txt", IUrl::kFile,
     [](Url& u)
     {
         u.setExtension("settings", true);
         return u.getPath().toUtf8();
     },
     "d/a.settings"},
    {"empty extension replace: dot before the last slash stays", "file:///dir.d/file", IUrl::kFile,
     [](Url& u)
     {
         // Sets a file type first so the row can show that setExtension() discards it: the MIME
         // type "x/y" must be gone afterwards. The empty extension with true asks to strip one,
         // and a search for the last dot that ignored slashes would cut "dir.d/file" down to
         // "dir".
         u.setFileType(FileType("X", "", "x/y"), false);
         u.setExtension(String(), true);
         return u.getPath().toUtf8() + " " + yesNo(u.getFileType().getMimeType().isEmpty());
     },
     "dir.d/file true"},
    {"file type from the registry", "file:///a/b.XML", IUrl::kFile,
     [](Url& u)
     { return u.getFileType().getMimeType().toUtf8() + " " + u.getFileType().getExtension().toUtf8(); },
     "text/xml xml"},
    {"unknown file type keeps the extension", "file:///a/b.Qqq", IUrl::kFile,
     [](Url& u)
     { return u.getFileType().getExtension().toUtf8() + yesNo(u.getFileType().getMimeType().isEmpty()); },
     "qqqtrue"},
    // Folders.
    {"ascend C: fails", "file:///C:", IUrl::kFile,
     [](Url& u)
     {
         // A drive is a root, so there is no parent to go to. The failed call must leave path and
         // type as they were, which is why the fields are compared too.
         bool ok = u.ascend();
         return yesNo(ok) + " " + fields(u);
     },
     "false file||C:|file"},
    {"ascend x", "file:///x", IUrl::kFile,
     [](Url& u)
     {
         // Going up from a single name succeeds and leaves the empty path, now a folder. From
         // there the next ascend() fails, as the following row shows.
         bool ok = u.ascend();
         return yesNo(ok) + " " + fields(u);
     },
     "true file|||folder"},
    {"ascend empty fails", "file:///", IUrl::kFile, [](Url& u) { return yesNo(u.ascend()); }, "false"},
    {"ascend a/b", "file:///a/b.txt", IUrl::kFile,
     [](Url& u)
     {
         bool ok = u.ascend();
         return yesNo(ok) + " " + fields(u);
     },
     "true file||a|folder"},
    {"descend", "file:///a", IUrl::kFolder,
     [](Url& u)
     {
         // The name may hold several components. It is joined to the folder with one slash, and
         // the type comes from the argument, not from the Url's former type.
         u.descend("b/c.txt", IUrl::kFile);
         return fields(u);
     },
     "file||a/b/c.txt|file"},
    {"root paths", "", 0,
     [](Url& u)
     {
         std::string out;
         // The empty path, "/", and a drive with or without its slash are roots; "C:/x" and "x"
         // are not. The answers come out in the order of this list.
         for (const char* p : {"", "/", "C:", "C:/", "C:/x", "x"})
         {
             u.setPath(p, IUrl::kKeep);
             out += yesNo(u.isRootPath()) + " ";
         }
         return out;
     },
     "true true true true false false "},
    {"relative forms", "", 0,
     [](Url& u)
     {
         std::string out;
         // A path is relative when it is empty or its first component is exactly "." or "..". A
         // name that merely begins with dots, such as ".a" or "..a", is not, and neither is plain
         // "a".
         for (const char* p : {"", ".", "..", "./a", "../a", "a", ".a", "..a"})
         {
             u.setPath(p, IUrl::kKeep);
             out += yesNo(u.isRelative()) + " ";
         }
         return out;
     },
     "true true true true true false false false "},
    // Equality.
    {"localhost is the empty host", "file://localhost/a", IUrl::kFile,
     [](Url& u) { return yesNo(u.isEqualUrl(Url("file:///a"), false)); }, "true"},
    {"localhost only for file", "res://localhost/a", IUrl::kFile,
     [](Url& u) { return yesNo(u.isEqualUrl(Url("res:///a"), false)); }, "false"},
    {"FILE is not file", "FILE:///a", IUrl::kFile,
     [](Url& u) { return yesNo(u.isEqualUrl(Url("file:///a"), false)); }, "false"},
    {"leading slash ignored", "", 0,
     [](Url& u)
     {
         u.setProtocol("file");
         u.setPath("/a", IUrl::kFile);
         return yesNo(u.isEqualUrl(Url("file:///a"), false));
     },
     "true"},
    {"parameters compared in order", "file:///a?x=1&y=2", IUrl::kFile,
     [](Url& u)
     {
         // The second argument decides whether parameters count. The same entries in another order
         // are equal without it and different with it, hence true, false, true.
         return yesNo(u.isEqualUrl(Url("file:///a?y=2&x=1"), false)) +
                yesNo(u.isEqualUrl(Url("file:///a?y=2&x=1"), true)) +
                yesNo(u.isEqualUrl(Url("file:///a?x=1&y=2"), true));
     },
     "truefalsetrue"},
    {"type matters", "file:///a", IUrl::kFolder,
     [](Url& u) { return yesNo(u.isEqualUrl(Url("file:///a"), false)); }, "false"},
    // Relative and absolute forms.
    {"relative inside base", "file:///C:/a/b.txt", IUrl::kFile,
     [](Url& u)
     {
         // The rest of the path goes behind "./", which is what marks it as relative for
         // isRelative(). The protocol stays.
         bool ok = u.makeRelative(Url("file:///C:/a", IUrl::kFolder));
         return yesNo(ok) + " " + fields(u);
     },
     "true file||./b.txt|file"},
    {"relative to itself", "file:///C:/a/b.txt", IUrl::kFile,
     [](Url& u)
     {
         bool ok = u.makeRelative(Url("file:///C:/a/b.txt"));
         return yesNo(ok) + " " + fields(u);
     },
     "true file||.|file"},
    {"relative outside base", "file:///C:/ab/c.txt", IUrl::kFile,
     [](Url& u)
     {
         // "C:/ab" starts with the characters of "C:/a" but is a different folder, so the match
         // has to end at a slash. On failure the Url is left unchanged.
         bool ok = u.makeRelative(Url("file:///C:/a", IUrl::kFolder));
         return yesNo(ok) + " " + fields(u);
     },
     "false file||C:/ab/c.txt|file"},
    {"relative drops the host", "file://srv/a/b", IUrl::kFile,
     [](Url& u)
     {
         // Both hosts are "srv", so the path can be made relative, and the host is cleared because
         // a relative path takes it from its base. With another host the call fails, as the next
         // row shows.
         bool ok = u.makeRelative(Url("file://srv/a", IUrl::kFolder));
         return yesNo(ok) + " " + fields(u);
     },
     "true file||./b|file"},
    {"relative other host", "file://srv/a/b", IUrl::kFile,
     [](Url& u) { return yesNo(u.makeRelative(Url("file://other/a", IUrl::kFolder))); }, "false"},
    {"absolute from relative", "./b/c.txt", IUrl::kFile,
     [](Url& u)
     {
         // The missing protocol comes from the base, and "./" disappears in the join: "C:/a" and
         // "./b/c.txt" give "C:/a/b/c.txt".
         u.makeAbsolute(Url("file:///C:/a", IUrl::kFolder));
         return fields(u);
     },
     "file||C:/a/b/c.txt|file"},
    {"absolute follows ..", "../x", IUrl::kFile,
     [](Url& u)
     {
         // Empties the Url first, so that the path set next is the single part it has.
         u.setUrl(String(), IUrl::kFile);
         // Two steps up from home/u/docs take off "docs" and "u", which leaves "home" and gives
         // "home/x".
         u.setPath("../../x", IUrl::kFile);
         u.makeAbsolute(Url("file:///home/u/docs", IUrl::kFolder));
         return fields(u);
     },
     "file||home/x|file"},
    {"normalize a/../b", "", 0,
     [](Url& u)
     {
         u.setPath("a/../b", IUrl::kFile);
         u.normalize(IUrl::kRemoveDotSegments);
         return fields(u);
     },
     "||b|file"},
    {"normalize leaves a/.. and a/.", "", 0,
     [](Url& u)
     {
         // A dot segment is resolved when more path follows it, as in "a/../b". At the very end it
         // stays, so callers cannot count on a normalized path being free of dots.
         u.setPath("a/..", IUrl::kFile);
         u.normalize(IUrl::kRemoveDotSegments);
         std::string out = u.getPath().toUtf8();
         u.setPath("a/.", IUrl::kFile);
         u.normalize(IUrl::kRemoveDotSegments);
         return out + " " + u.getPath().toUtf8();
     },
     "a/.. a/."},
    {"normalize keeps parameters", "file:///a/./b?k=v", IUrl::kFile,
     [](Url& u)
     {
         // Normalizing rewrites the path alone; the entry k=v must survive it.
         u.normalize(IUrl::kRemoveDotSegments);
         return text(u);
     },
     "file:///a/b?k=v"},
    // Native and UTF-8 paths.
    {"native path", "file:///home/u/a.txt", IUrl::kFile,
     [](Url& u)
     {
         // The path is stored without its leading slash, so the native form has to put it back.
         String native;
         u.getNativePath(native);
         return native.toUtf8();
     },
     "/home/u/a.txt"},
    {"from native path", "", 0,
     [](Url& u)
     {
         // The trailing slash makes this a folder under kDetect. Both outer slashes leave the
         // stored path, and the protocol becomes "file".
         u.setNativePath(String("/home/u/dir/"), IUrl::kDetect);
         return parsed(u);
     },
     "file||home/u/dir|folder file:///home/u/dir/"},
    {"utf-8 path", "", 0,
     [](Url& u)
     {
         // Non-ASCII characters in a path print as plain UTF-8, whereas in a parameter they are
         // percent-encoded.
         u.fromUtf8Path("/tmp/\xc3\xa4.txt", IUrl::kFile);
         char buffer[64];
         bool ok = u.toUtf8Path(buffer, sizeof(buffer));
         return yesNo(ok) + " " + buffer + " " + text(u);
     },
     "true /tmp/\xc3\xa4.txt file:///tmp/\xc3\xa4.txt"},
};
ZYK_END_GCC12_STRING_BUILDING

TEST(Url, EdgeCaseTable)
{
    for (const Row& row : kUrlTable)
    {
        // A fresh Url for each row, so changes made by one row cannot reach the next.
        Url url(String(row.url), row.type);
        EXPECT_EQ(row.act(url), row.expected) << row.what;
    }
}

// URL texts that print, parse and print to the same text: parsed with the given type code,
// printed, then parsed again both with type detection and with the URL's own type (as a stored
// URL is loaded). Parameter entries that the text cannot carry back are dropped when read.
TEST(Url, PrintParsePrintKeepsTheText)
{
    struct Case
    {
        // A std::string rather than a char pointer, because some texts contain a zero character.
        // Those rows pass their length, since the text would otherwise end at the zero.
        std::string text;
        int32 type;
        const char* printed;
    };
    // A text without a scheme prints behind an empty one, so "////" becomes "://////". Entries are
    // dropped when the key is empty ("=1") or when key or value holds a zero character, as with
    // "%00y=2". In "b=1=2" the last pair wins and prints as "1=2". An unknown type code such as 7
    // leaves the slash of "a/" in the path, and the folder's own slash comes on top.
    const Case cases[] = {
        {"////", IUrl::kDetect, "://////"},
        {"////", IUrl::kFile, "://////"},
        {std::string("a?\0x=1", 6), IUrl::kDetect, "://a/"},
        {std::string("a?x=1&%00y=2&z=%00", 18), IUrl::kDetect, "://a/?x=1"},
        {std::string("file:///a?k=v\0w", 15), IUrl::kFile, "file:///a"},
        {"a?=1&k", IUrl::kDetect, "://a/?k"},
        {"a?b=1=2", IUrl::kDetect, "://a/?1=2"},
        {"a?k=%C3%A4&%3D=%26;x", IUrl::kDetect, "://a/?k=%C3%A4&%3D=%26&x"},
        {"", IUrl::kDetect, ":///"},
        {"?", IUrl::kFolder, ":///"},
        {"C:/x/", IUrl::kDetect, "://C:/x/"},
        {"file:///C:/Data/a.txt", IUrl::kDetect, "file:///C:/Data/a.txt"},
        {"file:///C:/Data/", IUrl::kDetect, "file:///C:/Data/"},
        {"file:///C:/Data", IUrl::kFolder, "file:///C:/Data/"},
        {"file:///a//", IUrl::kFile, "file:///a//"},
        {"file:///a///", IUrl::kDetect, "file:///a///"},
        {"file:///a/", 7, "file:///a//"},
        {"file://host", IUrl::kFolder, "file://host/"},
        {"x:////", IUrl::kDetect, "x:////"},
        {"x:////", IUrl::kFile, "x:////"},
        {"f:////x", IUrl::kDetect, "f:////x"},
        {"a://b://c/d", IUrl::kDetect, "a://b://c/d"},
        {"x::///p", IUrl::kDetect, "x::///p"},
    };
    for (const Case& c : cases)
    {
        // Passes the size so that zero characters reach the parser instead of ending the text.
        const String source = String::fromUTF8(c.text.data(), int32(c.text.size()));
        Url url(source, c.type);
        const std::string printed = text(url);
        EXPECT_EQ(printed, c.printed) << c.text;
        // A stored URL comes back with its saved type, a typed one with detection. Both readings
        // have to agree on the text.
        for (int32 type : {int32(IUrl::kDetect), url.getType()})
        {
            Url again(String::fromUTF8(printed.c_str()), type);
            EXPECT_EQ(text(again), printed) << c.text << " read as type " << type;
        }
    }
}

TEST(Url, NativePathsAreNeverCut)
{
    Url url("file:///home/u/a.txt");
    uchar16 small[8] = {u'x'};
    // "/home/u/a.txt" has 13 characters, so 8 are too few. The call fails and leaves an empty
    // string rather than the start of a path, which could name another existing file.
    EXPECT_FALSE(url.toNativePath(small, 8));
    EXPECT_EQ(small[0], 0);
    // 13 characters and the terminating zero: the smallest size that must succeed.
    uchar16 exact[14];
    EXPECT_TRUE(url.toNativePath(exact, 14));
    EXPECT_EQ(std::u16string(exact), u"/home/u/a.txt");
    char bytes[5] = "x";
    EXPECT_FALSE(url.toUtf8Path(bytes, sizeof(bytes)));
    EXPECT_STREQ(bytes, "");

    // Longer than the 1024 characters a fixed buffer would hold: the whole path comes back.
    std::string longPath = "file:///" + std::string(3000, 'd') + "/end.txt";
    Url deep{String(longPath.c_str())};
    String native;
    deep.getNativePath(native);
    // One leading slash, 3000 letters and the 8 characters of "/end.txt" make 3009.
    EXPECT_EQ(native.length(), 3000 + 9);
}

TEST(Url, ConfinedResolveNeverLeavesTheBase)
{
    Url base("resource:///presets/scenes", IUrl::kFolder);
    struct Case
    {
        const char* name;
        const char* expected; // null: refused
    };
    // A name is accepted when its resolved path lies inside the base: "sub/../c.scene" steps back
    // but stays within, while "sub/../../x" leaves it. Backslashes count as separators, so they
    // cannot carry a ".." or a leading slash past the check. Names with a root or a scheme are
    // refused, and so are those that resolve to the base itself, such as "sub/..".
    const Case cases[] = {
        {"a.scene", "resource:///presets/scenes/a.scene"},
        {"sub/b.scene", "resource:///presets/scenes/sub/b.scene"},
        {"sub/../c.scene", "resource:///presets/scenes/c.scene"},
        {"./sub//d.scene", "resource:///presets/scenes/sub/d.scene"},
        {"sub\\e.scene", "resource:///presets/scenes/sub/e.scene"},
        {"..", nullptr},
        {"../x", nullptr},
        {"sub/../../x", nullptr},
        {"..\\..\\x", nullptr},
        {"/etc/passwd", nullptr},
        {"\\etc\\passwd", nullptr},
        {"file:///etc/passwd", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"sub/..", nullptr},
    };
    for (const Case& c : cases)
    {
        // Starts with a recognizable value, so that a refused name which had already changed part
        // of the Url would show up.
        Url url("file:///untouched");
        bool ok = url.resolveConfined(base, String(c.name));
        if (c.expected)
        {
            EXPECT_TRUE(ok) << c.name;
            EXPECT_EQ(text(url), c.expected) << c.name;
        }
        else
        {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(text(url), "file:///untouched") << c.name;
        }
    }
    Url folder;
    ASSERT_TRUE(folder.resolveConfined(base, "sub/deeper", IUrl::kFolder));
    EXPECT_EQ(fields(folder), "resource||presets/scenes/sub/deeper|folder");
}

TEST(UrlTextCoder, EncodesAndDecodes)
{
    UrlTextCoder url;
    UrlTextCoder form(UrlTextCoder::kFormMode);
    EXPECT_EQ(url.encode(String(u"\u00e4")).toUtf8(), "%C3%A4");
    // The default mode leaves "-", ".", "_" and "~" alone and writes a space as %20. Form mode
    // also encodes the hyphen and writes the space as "+".
    EXPECT_EQ(url.encode(String("a-._~ b/")).toUtf8(), "a-._~%20b%2F");
    EXPECT_EQ(form.encode(String("a-b c")).toUtf8(), "a%2Db+c");
    EXPECT_EQ(url.decode(String("%c3%a4")), String(u"\u00e4"));
    // Decoding in the default mode accepts "+" for a space although encoding in that mode does not
    // produce it. A literal plus therefore has to arrive as %2B.
    EXPECT_EQ(url.decode(String("a+b%20c")).toUtf8(), "a b c");
    // An escape cut off at the end of the text is dropped as a whole, not passed through as "%4".
    EXPECT_EQ(url.decode(String("ab%4")).toUtf8(), "ab");
    EXPECT_EQ(url.decode(String("%G1x")).toUtf8(), "\x01x");
}

TEST(Url, CopiesOwnTheirParameters)
{
    Url original("file:///a?k=v");
    Url copy(original);
    // If copy and original shared one dictionary, this change would show in the original's text
    // below.
    copy.getParameters().setEntry(*String("k").getTextObject(), *String("changed").getTextObject());
    EXPECT_EQ(text(original), "file:///a?k=v");
    EXPECT_EQ(text(copy), "file:///a?k=changed");
    IUrl* cloned = nullptr;
    ASSERT_EQ(original.clone(cloned), kResultOk);
    EXPECT_TRUE(cloned->isEqualUrl(original, true));
    // clone() hands its caller a reference, which must be given back here.
    cloned->release();
    // The two differ in the value of k alone, so equals() takes parameters into account.
    EXPECT_TRUE(original.equals(copy) == false);
}

TEST(Url, ItsOwnPathSetAgainOnlyChangesTheType)
{
    Url url(String("file:///tmp/Loops/loop.wav"), IUrl::kFile);
    ASSERT_TRUE(url.ascend());
    // After ascend() the path is "tmp/Loops" and the type is folder. The argument is the Url's own
    // path, so setPath() must cope with its source being its target; only the type may change,
    // which removes the trailing slash from the text.
    url.setPath(url.getPath(), IUrl::kFile);
    String text;
    url.getUrl(text, false);
    EXPECT_EQ(text.toUtf8(), "file:///tmp/Loops");
    EXPECT_EQ(url.getType(), IUrl::kFile);
}

TEST(Url, ScriptAccess)
{
    Url url("file:///data/take.txt");
    Variant value;
    ASSERT_TRUE(url.getProperty(value, "name"));
    EXPECT_EQ(value.asString(), String("take.txt"));
    ASSERT_TRUE(url.getProperty(value, "url"));
    EXPECT_EQ(value.asString(), String("file:///data/take.txt"));

    Variant result;
    String sub("sub");
    // Arguments are given by position: the name, then the type code, where 1 yields a folder as
    // the fields show.
    Message descend("descend", Variant(sub), Variant(int32(1)));
    ASSERT_TRUE(url.invokeMethod(result, descend));
    EXPECT_EQ(fields(url), "file||data/take.txt/sub|folder");
    Message ascend("ascend");
    ASSERT_TRUE(url.invokeMethod(result, ascend));
    EXPECT_EQ(result.asInt(), 1);
}

TEST(Url, TitleFileTypeAndLegalNames)
{
    UrlWithTitle titled(Url("file:///home/a.txt"), String());
    String shown;
    titled.toString(shown, 0);
    // Without a title the native path of the URL is shown.
    EXPECT_EQ(shown.toUtf8(), "/home/a.txt");
    titled.setTitle("Take");
    UrlWithTitle other(Url("file:///elsewhere"), String("Take"));
    // Equality goes by the title: the two URLs point to different places.
    EXPECT_TRUE(titled.equals(other));

    FileType settings("User Settings", "settings", "text/xml", 0x54584554);
    EXPECT_TRUE(settings.isValid());
    // A description by itself identifies no files, so such a type is not valid.
    EXPECT_FALSE(FileType("Only a description", "", "").isValid());
    // Extensions are compared without regard to case, and neither the description nor the missing
    // MIME type stands in the way.
    EXPECT_EQ(settings, FileType("", "SETTINGS", ""));
    Boxed::FileType a(settings), b(FileType("x", "Settings", ""));
    EXPECT_TRUE(a.equals(b));
    // Objects that are equal must hash alike, so the hash has to ignore case and description just
    // as equals() does.
    EXPECT_EQ(a.getHashCode(101), b.getHashCode(101));
    String description;
    a.toString(description, 0);
    EXPECT_EQ(description, String("User Settings"));

    Url target("local://$appsettings/x", IUrl::kFolder);
    target.descend("TestApp", IUrl::kFile);
    // Passing true also puts the type's extension on the path: "TestApp" becomes
    // "TestApp.settings". The type itself stays attached, so its description can be read back
    // below.
    target.setFileType(settings, true);
    EXPECT_EQ(text(target), "local://$appsettings/x/TestApp.settings");
    EXPECT_EQ(target.getFileType().getDescription(), String("User Settings"));

    // Slash, colon and question mark each turn into one underscore, while the space is kept.
    EXPECT_EQ(LegalFileName(String("A/B: C?")).toUtf8(), "A_B_ C_");
    EXPECT_EQ(text(ResourceUrl(String("commands.xml"))), "resource:///commands.xml");
}

} // namespace

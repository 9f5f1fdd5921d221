/*
 * Keeps a URL as protocol, host, path, type and optional parameters, and converts it to and from
 * URL text and native paths. Most edits of the path end in descend or applyType, which settle
 * whether it names a file or a folder and take off a trailing slash. The path is normally held
 * without its leading slash, which the native forms put back. The file type is a cache, filled on
 * request and cleared by descend, ascend and the text setters. The parameter dictionary is created
 * only when first needed, so a null pointer means that there are none.
 */
#include "framework/core/files/url.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/urlquery.h"
#include "framework/core/messaging/message.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/ifileutilities.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"
#include "platform/zyktext/zyktext.h"

#include <string>
#include <string_view>
#include <vector>

namespace Zyk
{

ZYK_DEFINE_CLASS(Url, Object)

namespace
{

const MethodDefinition kUrlMethods[] = {{"ascend", nullptr, "bool"},
                                        {"descend", "name, [folder=false]", "bool"},
                                        {"makeUnique", "[forceSuffix=false]", nullptr},
                                        {nullptr, nullptr, nullptr}};
const PropertyDefinition kUrlProperties[] = {
    {"name", VariantData::kString, "string"}, {"url", VariantData::kString, "string"}, {nullptr, 0, nullptr}};

bool startsWith(const String& text, const char* prefix)
{
    String head(prefix);
    return text.length() >= head.length() && text.subString(0, head.length()) == head;
}

// The length test comes first, so that the start index of the subString is never negative.
bool endsWith(const String& text, const String& tail, bool caseSensitive = true)
{
    int32 length = text.length(), count = tail.length();
    return length >= count && text.subString(length - count).compare(tail, caseSensitive) == 0;
}

bool endsWithSlash(const String& text)
{
    const int32 length = text.length();
    return length > 0 && text.charAt(length - 1) == u'/';
}

// A part of a text as a String of its own; an empty part takes the shared empty text.
String partOf(std::u16string_view part)
{
    String text;
    if (!part.empty())
        text.assign(part.data(), int32(part.size()));
    return text;
}

// The segments of a path between "/" (empty ones included).
std::vector<String> splitPath(const String& path)
{
    std::vector<String> segments;
    int32 start = 0, length = path.length();
    // The loop runs one step past the last character, which closes the final segment without a
    // slash after it.
    for (int32 i = 0; i <= length; ++i)
        if (i == length || path.charAt(i) == u'/')
        {
            segments.push_back(path.subString(start, i - start));
            start = i + 1;
        }
    return segments;
}

} // namespace

ZYK_DEFINE_CLASS_METHODS(Url, kUrlMethods)
ZYK_DEFINE_CLASS_PROPERTIES(Url, kUrlProperties)

Url::Url(const String& text, int32 type)
{
    setUrl(text, type);
}

Url::Url(const Url& other)
    : Object(other), IUrl(), type(other.type), protocol(other.protocol), host(other.host), path(other.path),
      fileType(other.fileType)
{
    // The copy gets a dictionary of its own, so later changes to the parameters of one URL do not
    // show in the other.
    if (other.parameters)
    {
        getParameters().copyFrom(*other.parameters);
    }
}

Url::Url(const IUrl& other)
{
    assign(other);
}

Url& Url::operator=(const Url& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

const Url& Url::getEmpty()
{
    static const Url* empty = new Url; // never released: other statics may hold it to the end
    return *empty;
}

tresult Url::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IUrl, iid, object)
    return Object::queryInterface(iid, object);
}

tresult Url::clone(IUrl*& url) const
{
    // The cast goes through Url because IUrl is a second base beside Object, and the compiler must
    // know the full class to adjust the pointer.
    url = static_cast<Url*>(clone());
    return kResultOk;
}

// Another Url is copied from dictionary to dictionary. Any other implementation of IUrl can only
// be asked for its query text, which is then parsed.
void Url::copyParameters(const IUrl& other)
{
    if (auto* same = unknown_cast<Url>(const_cast<IUrl*>(&other)))
    {
        if (same == this)
            return;
        // A source without parameters must still empty a dictionary that this URL already has, or
        // the old parameters would survive the assignment.
        if (same->parameters)
            getParameters().copyFrom(*same->parameters);
        else if (parameters)
            parameters->removeAll();
        return;
    }
    String text;
    other.getParameterString(text);
    // With no text and no dictionary there is nothing to do, and skipping the call avoids creating
    // an empty dictionary.
    if (!text.isEmpty() || parameters)
        setParameters(text);
}

void Url::assign(const IUrl& other)
{
    if (&other == static_cast<IUrl*>(this))
        return;
    type = other.getType();
    protocol = other.getProtocol();
    host = other.getHostName();
    path = other.getPath();
    auto* same = unknown_cast<Url>(const_cast<IUrl*>(&other));
    // From another Url the cache is taken as it stands, even when not yet filled. Calling
    // getFileType() on it would cost a registry lookup that may not be needed.
    fileType = same ? same->fileType : other.getFileType();
    copyParameters(other);
}

// Case is ignored only for "file" URLs on a file system that ignores it; under every other
// protocol "A" and "a" differ.
bool Url::namesEqual(const String& a, const String& b) const
{
    bool ignoreCase = protocol == String("file") && !GetFileSystem().isCaseSensitive();
    return a.compare(b, !ignoreCase) == 0;
}

bool Url::isEqualUrl(const IUrl& other, bool withParameters) const
{
    if (type != other.getType() || protocol != other.getProtocol())
        return false;
    String hostA = host, hostB = other.getHostName();
    if (protocol == String("file"))
    {
        String localhost("localhost");
        if (namesEqual(hostA, localhost))
            hostA.empty();
        if (namesEqual(hostB, localhost))
            hostB.empty();
    }
    if (!namesEqual(hostA, hostB))
        return false;
    // One leading slash is ignored on either side, so the paths "/a/b" and "a/b" are equal.
    String pathA = path, pathB = other.getPath();
    if (startsWith(pathA, "/"))
        pathA.remove(0, 1);
    if (startsWith(pathB, "/"))
        pathB.remove(0, 1);
    if (!namesEqual(pathA, pathB))
        return false;
    if (!withParameters)
        return true;
    String mine, theirs;
    getParameterString(mine);
    other.getParameterString(theirs);
    return mine == theirs;
}

bool Url::isEmpty() const
{
    return protocol.isEmpty() && host.isEmpty() && path.isEmpty();
}

// Writes the form that setUrl reads back. A folder with path "a/b" ends in "a/b/", and a path "a/"
// is written as "a//", of which parsing removes one slash again.
void Url::getUrl(String& text, bool withParameters) const
{
    text = protocol;
    text.append("://").append(host).append("/").append(path);
    // Parsing takes one trailing "/" off a path of two or more characters, so such a path is
    // written with one more; a folder shows its "/" (after an empty path the host's serves).
    bool trailingSlash = endsWithSlash(path);
    if ((trailingSlash && path.length() >= 2) || (type == kFolder && !path.isEmpty() && !trailingSlash))
        text.append("/");
    if (withParameters)
    {
        String query;
        getParameterString(query);
        if (!query.isEmpty())
            text.append("?").append(query);
    }
}

// Settles the type, then takes one trailing slash off. With kDetect the path "a/b/" becomes the
// folder "a/b", and "a/b" stays a file. An unknown code leaves both type and path alone.
void Url::applyType(int32 code)
{
    bool trailingSlash = endsWithSlash(path);
    switch (code)
    {
    case kDetect:
        type = trailingSlash ? kFolder : kFile;
        break;
    case kFile:
    case kFolder:
        type = code;
        break;
    case kKeep:
        break;
    default:
        return;
    }
    // A path of "/" alone is kept, since cutting it would turn the root into an empty path.
    if (trailingSlash && path.length() >= 2)
        path.truncate(path.length() - 1);
}

void Url::setUrl(const String& text, int32 newType)
{
    // The text is read where it stands, and only its parts become Strings: every record a preset
    // query returns passes its url through here, and a String for each separator looked for and
    // for each piece cut on the way was a large share of making the record. The text is held
    // first, as it may be one of this url's own parts.
    const String whole(text);
    // The view points into the characters of the held copy, which must therefore live until the
    // last part has been taken.
    std::u16string_view rest(whole.getChars(), std::size_t(whole.length()));
    if (rest.empty())
    {
        protocol.empty();
        host.empty();
        path.empty();
    }
    else
    {
        // The query goes first, because its values may hold "://" or "/" and would otherwise be
        // taken for a protocol or path.
        if (const std::size_t query = rest.find(u'?'); query != std::u16string_view::npos)
        {
            setParameters(partOf(rest.substr(query + 1)));
            rest = rest.substr(0, query);
        }
        if (const std::size_t schemeEnd = rest.find(u"://"); schemeEnd != std::u16string_view::npos)
        {
            // Nearly every url is a file's: its protocol shares one constant text.
            static const String file = String::constant("file");
            const std::u16string_view scheme = rest.substr(0, schemeEnd);
            protocol = scheme == u"file" ? file : partOf(scheme);
            rest.remove_prefix(schemeEnd + 3);
        }
        else
            protocol.empty();
        // Without a protocol the text up to the first slash is still read as the host: "a/b" gives
        // host "a" and path "b". With no slash at all, everything is host.
        const std::size_t slash = rest.find(u'/');
        host = partOf(rest.substr(0, slash));
        if (slash == std::u16string_view::npos)
            path.empty();
        else
            path = partOf(rest.substr(slash + 1));
    }
    fileType.clear();
    // This has to follow the assignment of the path, as kDetect looks at its trailing slash.
    applyType(newType);
}

void Url::setPath(const String& text, int32 newType)
{
    // text may be this URL's own path (a change of type only), which emptying would take along.
    const String copy(text);
    path.empty();
    descend(copy, newType);
}

void Url::getPathName(String& text) const
{
    int32 slash = path.lastIndex(String("/"));
    text = slash >= 0 ? path.subString(0, slash) : String();
}

void Url::getName(String& name, bool withExtension) const
{
    // Without a slash lastIndex gives -1, so the cut starts at 0 and the whole path is the name.
    name = path.subString(path.lastIndex(String("/")) + 1);
    if (!withExtension)
    {
        int32 dot = name.lastIndex(String("."));
        if (dot >= 0)
            name.truncate(dot);
    }
}

// Cuts the path back to its folder and joins the new name to it: "a/b" with the name "c" becomes
// "a", then "a/c".
void Url::setName(const String& name, int32 newType)
{
    int32 slash = path.lastIndex(String("/"));
    if (slash >= 0)
        path.truncate(slash);
    else
        path.empty();
    descend(name, newType);
}

bool Url::getExtension(String& extension) const
{
    String name;
    getName(name, true);
    // Searched in the name rather than the path, so a dot in a folder's name is not mistaken for
    // one; "x.tar.gz" gives "gz".
    int32 dot = name.lastIndex(String("."));
    extension = dot >= 0 ? name.subString(dot + 1) : String();
    extension.toLowercase();
    return !extension.isEmpty();
}

void Url::setExtension(const String& extension, bool replace)
{
    String suffix(".");
    suffix.append(extension);
    if (replace)
    {
        int32 dot = path.lastIndex(String("."));
        // The dot must stand after the last slash: in "a.b/c" it belongs to the folder, so nothing
        // is cut and the suffix is appended.
        if (dot >= 0 && dot > path.lastIndex(String("/")))
            path.truncate(dot);
    }
    else if (endsWith(path, suffix, false))
        return;
    // With replace set, an empty extension therefore just removes the present one.
    if (!extension.isEmpty())
        path.append(suffix);
    fileType.clear();
}

// Looks the type up once and keeps it, so this const call may write to the object. Folders skip
// the lookup and return whatever is held. When the registry knows no type, the result carries just
// the lower-case extension.
const FileType& Url::getFileType() const
{
    if (type == kFolder || fileType.isValid())
        return fileType;
    if (const FileTypeInfo* info = GetFileTypeRegistry().findForUrl(NativeUrl(*this)))
        fileType = FileType(*info);
    else
    {
        String extension;
        getExtension(extension);
        fileType.clear();
        fileType.setExtension(extension);
    }
    return fileType;
}

void Url::setFileType(const FileType& newType, bool replace)
{
    // setExtension may clear the cached type, so the new one is stored after it.
    setExtension(newType.getExtension(), replace);
    fileType = newType;
    type = kFile;
}

bool Url::isRootPath() const
{
    int32 length = path.length();
    if (length == 0 || path == String("/"))
        return true;
    // Besides an empty path and "/", the drive forms "C:" and "C:/" count as roots, recognised by
    // the colon in second place.
    if ((length == 2 || length == 3) && path.charAt(1) == u':')
        return length == 2 || path.charAt(2) == u'/';
    return false;
}

bool Url::isNativePath() const
{
    return protocol == String("file");
}

bool Url::isRelative() const
{
    // Only a dot segment at the start, or an empty path, makes a URL relative. A plain "a/b" is
    // absolute, as is ".hidden", because the leading slash is normally not stored.
    return path.isEmpty() || path == String(".") || path == String("..") || startsWith(path, "./") ||
           startsWith(path, "../");
}

// Linux paths: "/" and the path for an absolute URL (a "file" URL of another host, which this
// system cannot open, keeps it as "//host/"); a relative URL's path as it stands. "\" is an
// ordinary character of Linux names and is left alone.
String Url::nativeText() const
{
    if (path.isEmpty() || isRelative())
        return path;
    String text;
    if (isNativePath() && !host.isEmpty() && host.compare(String("localhost"), false) != 0)
        text.append("//").append(host);
    if (!startsWith(path, "/"))
        text.append("/");
    return text.append(path);
}

bool Url::toNativePath(uchar16* buffer, int32 capacity) const
{
    if (!buffer || capacity <= 0)
        return false;
    // The buffer is terminated before any further check, so a caller that ignores the result reads
    // an empty text.
    buffer[0] = 0;
    String text = nativeText();
    // One place is needed for the terminator: a text of 9 characters requires a capacity of 10.
    if (text.isEmpty() || text.length() >= capacity)
        return false;
    return text.copyTo(buffer, capacity);
}

void Url::fromNativePath(const uchar16* text, int32 newType)
{
    setNativePath(String(text), newType);
}

void Url::getNativePath(String& text) const
{
    text = nativeText();
}

void Url::setNativePath(const String& text, int32 newType)
{
    if (startsWith(text, "//") && !startsWith(text, "///"))
    {
        String url("file:");
        setUrl(url.append(text), newType);
        return;
    }
    protocol = String("file");
    host.empty();
    path = startsWith(text, "/") ? text.subString(1) : text;
    fileType.clear();
    applyType(newType);
}

bool Url::toUtf8Path(char* buffer, int32 capacity) const
{
    if (!buffer || capacity <= 0)
        return false;
    buffer[0] = 0;
    if (path.isEmpty())
        return false;
    String text;
    if (isAbsolute() && !startsWith(path, "/"))
        text.append("/");
    text.append(path);
    if (!text.toCString(kEncodingUTF8, buffer, capacity))
    {
        // A failed conversion may have left part of the text behind, so the buffer is emptied
        // again.
        buffer[0] = 0;
        return false;
    }
    return true;
}

void Url::fromUtf8Path(const char* text, int32 newType)
{
    if (!text)
        text = "";
    protocol = String("file");
    host.empty();
    path = String::fromUTF8(text[0] == '/' ? text + 1 : text);
    fileType.clear();
    applyType(newType);
}

// Takes protocol and host from the base and walks this path from the base's path: "../x" on "a/b"
// goes up to "a" and ends as "a/x". The base's path is used as a folder, whatever its type.
bool Url::makeAbsolute(const IUrl& base)
{
    protocol = base.getProtocol();
    host = base.getHostName();
    if (path.isEmpty())
    {
        path = base.getPath();
        return true;
    }
    // Both are saved because the path is about to be overwritten, and ascend() changes the type to
    // folder.
    String relative = path;
    int32 relativeType = type;
    path = base.getPath();
    for (const String& segment : splitPath(relative))
    {
        if (segment == String(".."))
            ascend();
        else if (!segment.isEmpty() && segment != String("."))
            descend(segment, relativeType);
    }
    return true;
}

bool Url::makeUnique(bool forceSuffix)
{
    char name[IFileUtilities::kNameBufferSize];
    // The name is chosen against the file system as it is now; on failure the URL stays unchanged.
    // Only the last part of the path is replaced, and the type is kept.
    if (GetFileUtilities().makeUniqueName(name, sizeof(name), GetFileSystem(), NativeUrl(*this),
                                          forceSuffix) != kResultOk)
        return false;
    setName(String::fromUTF8(name), kKeep);
    return true;
}

// Resolves a relative path without letting it climb above the base. The segments are collected
// before the base is touched: "a/../b" leaves "b", while "../b" and "a/.." are refused. This URL
// changes only on success.
bool Url::resolveConfined(const IUrl& base, const String& relativePath, int32 newType)
{
    String text = relativePath;
    // Backslashes become slashes first, so that "..\x" is split and checked like "../x".
    text.replace(String("\\"), String("/"));
    if (text.isEmpty() || startsWith(text, "/") || text.index(String("://")) >= 0)
        return false;
    std::vector<String> kept;
    for (const String& segment : splitPath(text))
    {
        for (int32 i = 0; i < segment.length(); ++i)
            if (segment.charAt(i) == 0)
                return false;
        if (segment == String(".."))
        {
            if (kept.empty())
                return false; // would leave the base
            kept.pop_back();
        }
        else if (!segment.isEmpty() && segment != String("."))
            kept.push_back(segment);
    }
    if (kept.empty())
        return false;
    Url result(base);
    // Each segment but the last is a folder; the last one takes the requested type.
    for (std::size_t i = 0; i < kept.size(); ++i)
        result.descend(kept[i], i + 1 == kept.size() ? newType : kFolder);
    assign(result);
    return true;
}

// Turns "a/b/c" on the base "a/b" into "./c", and a path equal to the base into ".". Protocol and
// host must match exactly. The protocol is kept afterwards, while the host is emptied.
bool Url::makeRelative(const IUrl& base)
{
    if (protocol != base.getProtocol() || host != base.getHostName())
        return false;
    String prefix = base.getPath();
    // The added slash makes the match end at a segment, so the base "a/b" does not match "a/bc".
    if (!prefix.isEmpty() && prefix != String("/"))
        prefix.append("/");
    int32 count = prefix.length();
    if (prefix.isEmpty() || (path.length() >= count && namesEqual(path.subString(0, count), prefix)))
    {
        String rest = path.subString(count);
        if (startsWith(rest, "/"))
            rest.remove(0, 1);
        path = rest.isEmpty() ? rest : String("./").append(rest);
    }
    else if (path == base.getPath())
        path = String(".");
    else
        return false;
    host.empty();
    return true;
}

// "a/b" becomes "a", and "a" becomes the empty path. An empty path or a bare drive such as "C:"
// has nothing above it and answers false.
bool Url::ascend()
{
    int32 slash = path.lastIndex(String("/"));
    if (slash >= 0)
        path.truncate(slash);
    else if (path.isEmpty() || isRootPath())
        return false;
    else
        path.empty();
    type = kFolder;
    fileType.clear();
    return true;
}

// Joins with exactly one slash where neither side brings its own. The type is applied to the
// joined path, so a slash at the end of the name is dropped: "a" and "b/" give "a/b".
bool Url::descend(const String& name, int32 newType)
{
    if (!path.isEmpty() && !endsWith(path, String("/")) && !startsWith(name, "/"))
        path.append("/");
    path.append(name);
    fileType.clear();
    applyType(newType);
    return true;
}

void Url::normalize(int32 flags)
{
    if (!(flags & kRemoveDotSegments) || (path.index(String("./")) < 0 && path.index(String("../")) < 0))
        return;
    // The path is rebuilt in a second URL by walking the segments: "a/./b/../c" passes through
    // "a", "a/b" and "a" to "a/c". This object is replaced only at the end.
    Url fresh;
    fresh.protocol = protocol;
    fresh.host = host;
    // The parameters are this URL's; the rewrite of the path must not drop them.
    fresh.copyParameters(*this);
    std::vector<String> segments = splitPath(path);
    for (std::size_t i = 0; i < segments.size(); ++i)
    {
        const String& segment = segments[i];
        if (segment == String(".."))
            fresh.ascend();
        else if (segment != String("."))
            fresh.descend(segment, i + 1 == segments.size() ? type : kFolder);
    }
    assign(fresh);
}

void Url::getParameterString(String& text) const
{
    text = parameters ? UrlQueryText(*parameters) : String();
}

IStringDictionary& Url::getParameters()
{
    // The new dictionary is adopted, so the pointer takes over the reference it was created with.
    if (!parameters)
        parameters = SharedPtr<IStringDictionary>::adopt(CreateStringDictionary());
    return *parameters;
}

void Url::setParameters(const String& text)
{
    ReadUrlQuery(text, getParameters());
}

bool Url::equals(const Object& other) const
{
    if (other.isKindOf(Url::kClass))
        return isEqualUrl(static_cast<const Url&>(other), true);
    return Object::equals(other);
}

bool Url::save(const Storage& storage) const
{
    Attributes& attributes = storage.getAttributes();
    String text;
    getUrl(text, true);
    // The type is stored beside the text because the text of a folder with an empty path does not
    // show it.
    return attributes.setInt("type", type) && attributes.setAttribute("url", Variant(text), 0);
}

bool Url::load(const Storage& storage)
{
    const Attributes& attributes = storage.getAttributes();
    setUrl(attributes.getText("url"), int32(attributes.getInt64("type")));
    return true;
}

bool Url::getProperty(Variant& value, const CString& name)
{
    String text;
    // The name includes its extension, and the URL text leaves the parameters out.
    if (name == "name")
        getName(text, true);
    else if (name == "url")
        getUrl(text, false);
    else
        return Object::getProperty(value, name);
    value = Variant::held(text);
    return true;
}

bool Url::invokeMethod(Variant& result, IMessage& call)
{
    if (call.getID() == "ascend")
    {
        result.assignBool(ascend());
        return true;
    }
    if (call.getID() == "descend")
    {
        bool folder = call.getArgCount() > 1 && call.getArg(1).asInt() != 0;
        result.assignBool(descend(call.getArg(0).asString(), folder ? kFolder : kFile));
        return true;
    }
    if (call.getID() == "makeUnique")
    {
        // The script method declares no return value, so the outcome is dropped and the result is
        // not set.
        makeUnique(call.getArgCount() > 0 && call.getArg(0).asInt() != 0);
        return true;
    }
    return Object::invokeMethod(result, call);
}

ResourceUrl::ResourceUrl(const String& resourcePath, int32 type)
{
    setProtocol(String("resource"));
    // The path is still empty here, so the resource path is taken without a slash put before it;
    // the host stays empty.
    descend(resourcePath, type);
}

String LegalFileName(const String& name)
{
    // The library rewrites the characters in place, so it works on a copy, and the length it
    // returns says how many of them to keep.
    std::u16string text(name.getChars(), std::size_t(name.length()));
    int32 length = GetFileUtilities().makeLegalFileName(text.data(), int32(text.size()));
    String result;
    result.assign(text.data(), length);
    return result;
}

} // namespace Zyk

// Url: the name of a file, a folder or a resource ("file:///home/a.txt",
// "resource:///commands.xml", "local://$appsettings/developermode"). Pure text processing:
// protocol, host and path are kept apart and nothing is resolved here. The system library's
// file system resolves URLs; NativeUrl (nativeurl.h) hands a Url to it as the plain record it
// reads.
//
// Names that come from outside (package members, remote files, preset sub-files) are placed
// below a base with resolveConfined, which refuses to leave the base, and never with
// makeAbsolute, which follows ".." wherever it leads.
//
// A value object behind a reference count, used on one thread at a time. Copies never share
// the parameter dictionary.
#pragma once

#include "framework/core/files/filetype.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istringdictionary.h"

namespace Zyk
{

struct IUrl : IUnknown
{
    // Type codes. Setters also take kDetect (a trailing "/" means folder) and kKeep.
    enum Type : int32
    {
        kKeep = -1,
        kDetect = 0,
        kFile = 1,
        kFolder = 2,
    };
    enum NormalizeFlags : int32
    {
        kRemoveDotSegments = 1,
    };

    // A new URL with copies of every field (one reference for the caller).
    virtual tresult clone(IUrl*& url) const = 0;
    virtual void assign(const IUrl& other) = 0;
    virtual bool isEqualUrl(const IUrl& other, bool withParameters) const = 0;
    // Protocol, host and path all empty.
    virtual bool isEmpty() const = 0;
    virtual int32 getType() const = 0;
    // protocol "://" host "/" path, a "/" after a folder, "?" and the parameters when asked.
    // A path that itself ends with "/" (two characters or more) gets one more, and parameter
    // entries with an empty key or a NUL are left out, so that the text parses back to itself.
    virtual void getUrl(String& text, bool withParameters) const = 0;
    virtual void setUrl(const String& text, int32 type) = 0;
    virtual const String& getProtocol() const = 0;
    virtual void setProtocol(const String& protocol) = 0;
    virtual const String& getHostName() const = 0;
    virtual void setHostName(const String& host) = 0;
    virtual const String& getPath() const = 0;
    virtual void setPath(const String& path, int32 type) = 0;
    // The path before its last "/".
    virtual void getPathName(String& text) const = 0;
    virtual void getName(String& name, bool withExtension) const = 0;
    virtual void setName(const String& name, int32 type) = 0;
    // Lower case; false when the name has none.
    virtual bool getExtension(String& extension) const = 0;
    virtual void setExtension(const String& extension, bool replace) = 0;
    // The type of a file from the system's registry, looked up once and kept.
    virtual const FileType& getFileType() const = 0;
    virtual void setFileType(const FileType& fileType, bool replace) = 0;
    virtual bool isRootPath() const = 0;
    virtual bool isNativePath() const = 0;
    // The native path (UTF-16, terminated). False when the path is empty or does not fit;
    // a path is never cut (the buffer then holds an empty text).
    virtual bool toNativePath(uchar16* buffer, int32 capacity) const = 0;
    virtual void fromNativePath(const uchar16* text, int32 type) = 0;
    // "/" and the path in UTF-8 for an absolute URL; false when empty or it does not fit.
    virtual bool toUtf8Path(char* buffer, int32 capacity) const = 0;
    virtual void fromUtf8Path(const char* text, int32 type) = 0;
    virtual void getNativePath(String& text) const = 0;
    virtual void setNativePath(const String& text, int32 type) = 0;
    virtual bool isAbsolute() const = 0;
    // An empty path, ".", "..", or a path beginning with "./" or "../".
    virtual bool isRelative() const = 0;
    // Follows ".." wherever it leads: not for names from outside (see resolveConfined).
    virtual bool makeAbsolute(const IUrl& base) = 0;
    virtual bool makeRelative(const IUrl& base) = 0;
    virtual bool ascend() = 0;
    virtual bool descend(const String& name, int32 type) = 0;
    virtual void normalize(int32 flags) = 0;
    virtual void getParameterString(String& text) const = 0;
    // Created empty on first use; owned by the URL.
    virtual IStringDictionary& getParameters() = 0;
    virtual void setParameters(const String& text) = 0;

    // {BFCA729D-5097-4B38-9F15-5213F97900C4}
    ZYK_DECLARE_IID(0xBFCA729D, 0x5097, 0x4B38, 0x9F, 0x15, 0x52, 0x13, 0xF9, 0x79, 0x00, 0xC4)
};

class Url : public Object, public IUrl
{
    ZYK_DECLARE_CLASS(Url, Object)
public:
    Url() = default;
    explicit Url(const String& text, int32 type = kDetect);
    Url(const Url& other);
    explicit Url(const IUrl& other);
    Url& operator=(const Url& other);

    // The shared empty URL.
    static const Url& getEmpty();

    // Sets this URL to base with relativePath below it ("\" counts as "/", "." and empty
    // segments are skipped, inner folders become folders, the last segment takes type).
    // False, and this URL unchanged, when the path is empty or absolute, carries a scheme
    // ("://") or a NUL, or when a ".." would climb above base's path.
    bool resolveConfined(const IUrl& base, const String& relativePath, int32 type = kFile);
    // Renames this URL's last segment to a name nothing in its folder has yet ("Take (2).wav");
    // forceSuffix numbers it even when the name is free. False, and this URL unchanged, when no
    // free name is found.
    bool makeUnique(bool forceSuffix = false);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    // IUrl
    tresult clone(IUrl*& url) const override;
    void assign(const IUrl& other) override;
    bool isEqualUrl(const IUrl& other, bool withParameters) const override;
    bool isEmpty() const override;
    int32 getType() const override { return type; }
    void getUrl(String& text, bool withParameters) const override;
    void setUrl(const String& text, int32 type) override;
    const String& getProtocol() const override { return protocol; }
    void setProtocol(const String& text) override { protocol = text; }
    const String& getHostName() const override { return host; }
    void setHostName(const String& text) override { host = text; }
    const String& getPath() const override { return path; }
    void setPath(const String& text, int32 type) override;
    void getPathName(String& text) const override;
    void getName(String& name, bool withExtension) const override;
    void setName(const String& name, int32 type) override;
    bool getExtension(String& extension) const override;
    void setExtension(const String& extension, bool replace) override;
    const FileType& getFileType() const override;
    void setFileType(const FileType& fileType, bool replace) override;
    bool isRootPath() const override;
    bool isNativePath() const override;
    bool toNativePath(uchar16* buffer, int32 capacity) const override;
    void fromNativePath(const uchar16* text, int32 type) override;
    bool toUtf8Path(char* buffer, int32 capacity) const override;
    void fromUtf8Path(const char* text, int32 type) override;
    void getNativePath(String& text) const override;
    void setNativePath(const String& text, int32 type) override;
    bool isAbsolute() const override { return !isRelative(); }
    bool isRelative() const override;
    bool makeAbsolute(const IUrl& base) override;
    bool makeRelative(const IUrl& base) override;
    bool ascend() override;
    bool descend(const String& name, int32 type) override;
    void normalize(int32 flags) override;
    void getParameterString(String& text) const override;
    IStringDictionary& getParameters() override;
    void setParameters(const String& text) override;

    // Object
    Object* clone() const override { return new Url(*this); }
    // With another Url: isEqualUrl with parameters.
    bool equals(const Object& other) const override;
    // "type" (integer) and "url" (the text with parameters).
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
    // Script: properties "name" and "url"; methods "ascend", "descend", "makeUnique".
    bool getProperty(Variant& value, const CString& name) override;
    bool invokeMethod(Variant& result, IMessage& call) override;

private:
    int32 type = kFile;
    String protocol;
    String host;
    String path;
    mutable FileType fileType;
    SharedPtr<IStringDictionary> parameters;

    void applyType(int32 code);
    bool namesEqual(const String& a, const String& b) const;
    void copyParameters(const IUrl& other);
    String nativeText() const;
};

// A URL of the running module's resources: protocol "resource", path below it.
class ResourceUrl : public Url
{
public:
    explicit ResourceUrl(const String& path, int32 type = kFile);
};

// The name made legal as a file name by the system library (see IFileUtilities).
String LegalFileName(const String& name);

} // namespace Zyk

/*
 * Declares the resource catalogue and the manager that owns it. Each manifest entry becomes an
 * image, sound or font record built on a shared base that carries its id, group, path and raw XML
 * attributes. Records are owned through unique_ptr in one ResMap per kind, keyed by id.
 * mResGroupMap lists raw BaseRes pointers by group name. The error flag and text, the set of
 * loaded groups and the fields for group-by-group loading are public members that persist between
 * calls.
 */
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/SharedImage.h"
#include "engine/graphics/AnimInfo.h"

namespace Zesty {

class Font;
class MemoryImage;
class XMLElement;
class XMLParser;
class ZestyAppBase;

// Thrown by the lookups that must succeed.
class ResourceManagerException : public std::runtime_error {
public:
    // Marked explicit so a plain string never turns into an exception by implicit conversion.
    explicit ResourceManagerException(const std::string& what) : std::runtime_error(what) {}
};

// Reads the resource manifest (images, sounds and fonts by group) and loads groups at
// once or one entry per call; the rest of the program looks the loaded objects up by id.
class ResourceManager {
public:
    class BaseRes {
    public:
        enum { TYPE_IMAGE = 0, TYPE_SOUND = 1, TYPE_FONT = 2 };
        // The type tag is set by each subclass constructor, so code holding only a BaseRes* can
        // tell the record's kind without a cast.
        int mType = TYPE_IMAGE;
        std::string mId;
        std::string mResGroup;
        std::string mPath;
        std::map<std::string, std::string> mXMLAttributes;
        bool mFromProgram = false;

        BaseRes() = default;
        // Records are not copyable; they live behind unique_ptr in a ResMap and are handed around
        // as raw BaseRes pointers in ResList.
        BaseRes(const BaseRes&) = delete;
        BaseRes& operator=(const BaseRes&) = delete;
        // Virtual because ResMap destroys records through unique_ptr<BaseRes>, and the derived
        // members such as FontRes's owned font must be released too.
        virtual ~BaseRes();
        virtual void DeleteResource() {}
    };

    class ImageRes : public BaseRes {
    public:
        SharedImageHandle mImage;
        std::string mAlphaImage;
        std::string mAlphaGridImage;
        std::string mVariant;
        bool mPalletize = true;
        bool mA4R4G4B4 = false;
        bool mA8R8G8B8 = false;
        bool mDDSurface = false;
        bool mNoBits = false;
        bool mMinimizeSubdivisions = false;
        int mRows = 1;
        int mCols = 1;
        std::uint32_t mAlphaColor = 0xFFFFFF;
        AnimInfo mAnimInfo;

        ImageRes() { mType = TYPE_IMAGE; }
        void DeleteResource() override;
    };

    class SoundRes : public BaseRes {
    public:
        ResourceManager* mManager = nullptr;
        int mSoundId = -1;
        double mVolume = -1.0;
        int mPan = 0;

        SoundRes() { mType = TYPE_SOUND; }
        void DeleteResource() override;
    };

    class FontRes : public BaseRes {
    public:
        std::unique_ptr<Font> mFont;
        std::unique_ptr<MemoryImage> mImage;
        std::string mImagePath;
        std::string mTags;
        bool mSysFont = false;
        bool mBold = false;
        bool mItalic = false;
        bool mUnderline = false;
        bool mShadow = false;
        int mSize = -1;

        // The constructor and destructor are declared out of line because Font and MemoryImage are
        // only forward-declared here, and unique_ptr needs the complete types wherever its deleter
        // is instantiated.
        FontRes();
        ~FontRes() override;
        void DeleteResource() override;
    };

    using ResMap = std::map<std::string, std::unique_ptr<BaseRes>>;
    using ResList = std::vector<BaseRes*>;

    explicit ResourceManager(ZestyAppBase* app);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The virtual interface, in its fixed order.
    virtual bool ParseCommonResource(XMLElement* element, BaseRes* res, ResMap& map);
    virtual bool ParseSoundResource(XMLElement* element);
    virtual bool ParseImageResource(XMLElement* element);
    virtual bool ParseFontResource(XMLElement* element);
    virtual bool ParseSetDefaults(XMLElement* element);
    virtual bool ParseResources();
    virtual void DeleteResources(const std::string& group);
    virtual void DeleteResourceMap(ResMap& map, const std::string& group);
    virtual bool DoLoadImage(ImageRes* res);
    virtual bool DoLoadFont(FontRes* res);
    virtual bool DoLoadSound(SoundRes* res);
    // Declared rather than defaulted here because mXMLParser is a unique_ptr to the
    // forward-declared XMLParser, which must be complete where the destructor is defined.
    virtual ~ResourceManager();
    virtual bool LoadNextResource();
    // The default hook ignores the record; overrides can react to each finished load.
    virtual void ResourceLoaded(BaseRes* res) { (void)res; }
    virtual void StartLoadResources(const std::string& group);
    virtual bool LoadResources(const std::string& group);
    virtual SharedImageHandle GetImageThrow(const std::string& id);
    virtual int GetSoundThrow(const std::string& id);
    virtual Font* GetFontThrow(const std::string& id);

    bool ParseManifest(const std::string& fileName);
    bool Fail(const std::string& text);
    bool HadError() const { return mHasFailed; }
    std::string GetErrorText() const { return mError; }
    // True only for names present in mLoadedGroups; an unknown group simply reads as not loaded.
    bool IsGroupLoaded(const std::string& group) const { return mLoadedGroups.count(group) != 0; }
    int CountGroupResources(const std::string& group) const;
    SharedImageHandle GetImage(const std::string& id);
    Font* GetFont(const std::string& id);

    std::set<std::string> mLoadedGroups;
    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mFontMap;
    std::map<std::string, ResList> mResGroupMap;
    // The manager owns its parser and frees it on destruction.
    std::unique_ptr<XMLParser> mXMLParser;
    std::string mError;
    bool mHasFailed = false;
    ZestyAppBase* mApp = nullptr;
    std::string mCurResGroup;
    std::string mDefaultPath;
    std::string mDefaultIdPrefix;
    std::string mLoadingGroup; // the group being loaded; empty when none
    bool mLoading = false;
    std::size_t mNextIndex = 0;

protected:
    bool ParseResourcesFile();
    bool MergeAlphaImage(ImageRes* res, MemoryImage* image);
    bool MergeAlphaGrid(ImageRes* res, MemoryImage* image);
};

} // namespace Zesty

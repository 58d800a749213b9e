/*
 * Reads an XML resource manifest into separate id-keyed tables of images, sounds and fonts, each
 * entry also listed in the group named by its enclosing Resources section, then loads whole groups
 * on demand and hands out the loaded objects by id. ParseManifest drives the parse through
 * ParseResourcesFile and ParseResources down to one parser per element kind, with SetDefaults
 * changing the path and id prefix for the entries that follow. Loading is StartLoadResources
 * followed by repeated LoadNextResource calls, each loading at most one entry of the group. Fail
 * keeps only the first error, and once set it stops both parsing and loading until a new load
 * resets it.
 */
#include "engine/resources/ResourceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/DDImage.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/ImageFont.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include "engine/misc/PathUtils.h"
#include "engine/misc/StringUtils.h"
#include "engine/resources/ImageLib.h"
#include "engine/resources/XMLParser.h"
#include "engine/sound/SoundManager.h"

namespace Zesty {

namespace {

// More cels than an image can have pixels on a side is no grid; bounding it keeps a bad
// manifest from asking the animation for billions of frames.
constexpr int kMaxCels = ImageLib::Image::MAX_SIDE;

// The pointer refers into the element's own attribute map, so it is valid only while that element
// lives and is unchanged; null means the attribute is absent, which differs from present but
// empty.
const std::string* Attribute(const XMLElement* element, const char* name)
{
    auto it = element->Attributes.find(name);
    return it == element->Attributes.end() ? nullptr : &it->second;
}

bool Has(const XMLElement* element, const char* name) { return Attribute(element, name) != nullptr; }

// Only one trailing separator is removed, so "art//" gives "art/".
std::string WithoutTrailingSeparator(const std::string& value)
{
    if (!value.empty() && (value.back() == '\\' || value.back() == '/'))
        return value.substr(0, value.size() - 1);
    return value;
}

// Decimal as atoi reads it, saturated to the int range rather than left undefined.
int ReadInt(const char* text)
{
    // On overflow strtoll saturates to the long long range, and the clamp then brings it to the
    // int range, so "99999999999" gives INT32_MAX; text with no digits gives 0.
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// A comma-separated list of decimal numbers: an empty text gives one 0, a trailing
// comma adds a 0.
std::vector<int> ReadIntList(const std::string& text)
{
    std::vector<int> out;
    std::size_t pos = 0;
    for (;;) {
        // Each piece is read from just after the previous comma up to the first character that is
        // not part of a number, so "3,,5" gives {3, 0, 5}, the middle piece reading as 0.
        out.push_back(ReadInt(text.c_str() + pos));
        const std::size_t comma = text.find(',', pos);
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return out;
}

std::vector<std::string> SplitTags(const std::string& text)
{
    std::vector<std::string> tags;
    std::string current;
    for (char c : text) {
        // Commas and whitespace both separate tags and runs of them produce no empty tags, so
        // "bold,  outline" gives {"bold", "outline"}.
        if (c == ',' || c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            if (!current.empty())
                tags.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        tags.push_back(current);
    return tags;
}

} // namespace

// Entries

ResourceManager::BaseRes::~BaseRes() = default;

void ResourceManager::ImageRes::DeleteResource() { mImage.Release(); }

void ResourceManager::SoundRes::DeleteResource()
{
    // Every link of the chain is checked because this can run from the destructor, where the app
    // or its sound manager may already be unset.
    if (mSoundId >= 0 && mManager != nullptr && mManager->mApp != nullptr && mManager->mApp->mSoundManager != nullptr)
        mManager->mApp->mSoundManager->ReleaseSound(static_cast<unsigned int>(mSoundId));
    // Resetting to -1 makes LoadNextResource and GetSoundThrow treat the entry as unloaded, so a
    // deleted group can be loaded again.
    mSoundId = -1;
}

ResourceManager::FontRes::FontRes() { mType = TYPE_FONT; }

ResourceManager::FontRes::~FontRes() { DeleteResource(); }

void ResourceManager::FontRes::DeleteResource()
{
    // The font refers to the image, so it goes first.
    mFont.reset();
    mImage.reset();
}

// The manager

ResourceManager::ResourceManager(ZestyAppBase* app) : mApp(app) {}

ResourceManager::~ResourceManager()
{
    // Every entry frees its loaded object before the maps are cleared; the group lists go first
    // because they hold raw pointers to entries the maps own.
    for (ResMap* map : {&mImageMap, &mSoundMap, &mFontMap})
        for (auto& entry : *map)
            entry.second->DeleteResource();
    mResGroupMap.clear();
    mImageMap.clear();
    mSoundMap.clear();
    mFontMap.clear();
}

bool ResourceManager::Fail(const std::string& text)
{
    // Only the first failure is kept; later calls change nothing, and returning false lets callers
    // write "return Fail(...)".
    if (mHasFailed)
        return false;
    mHasFailed = true;
    mError = text;
    // The parser exists only during ParseManifest, so only parse errors carry a line and file;
    // errors raised while loading or looking up have none.
    if (mXMLParser) {
        const int line = mXMLParser->GetCurrentLine();
        if (line > 0)
            mError += " on Line " + std::to_string(line);
        const std::string file = mXMLParser->GetFileName();
        if (!file.empty())
            mError += " in File '" + file + "'";
    }
    return false;
}

bool ResourceManager::ParseManifest(const std::string& fileName)
{
    mXMLParser = std::make_unique<XMLParser>();
    if (!mXMLParser->OpenFile(fileName)) {
        Fail("Resource file not found: " + fileName);
    } else {
        XMLElement element;
        bool started = false;
        // Everything before the first start tag is skipped, and that first start tag must be the
        // manifest root.
        while (mXMLParser->NextElement(&element)) {
            if (element.Type == XMLElement::TYPE_START) {
                started = true;
                break;
            }
        }
        if (mXMLParser->HasFailed())
            Fail(mXMLParser->GetErrorText());
        else if (!started || element.Value != "ResourceManifest")
            Fail("Expecting ResourceManifest tag");
        // The return value comes from mHasFailed, not from the parser, and the parser is dropped
        // before returning so later failures are not tagged with a stale location.
        if (!mXMLParser->HasFailed())
            ParseResourcesFile();
        if (mXMLParser->HasFailed())
            Fail(mXMLParser->GetErrorText());
    }
    mXMLParser.reset();
    return !mHasFailed;
}

bool ResourceManager::ParseResourcesFile()
{
    XMLElement element;
    while (mXMLParser->NextElement(&element)) {
        // Each top-level start tag must be a Resources section with a non-empty id; the id becomes
        // the current group that ParseCommonResource stamps on every entry up to the section's
        // end.
        if (element.Type == XMLElement::TYPE_START) {
            if (element.Value != "Resources")
                return Fail("Invalid Section '" + element.Value + "'");
            const std::string* id = Attribute(&element, "id");
            if (id == nullptr || id->empty())
                return Fail("No id specified.");
            mCurResGroup = *id;
            if (!ParseResources())
                return false;
        } else if (element.Type == XMLElement::TYPE_ELEMENT) {
            return Fail("Element Not Expected '" + element.Value + "'");
        }
    }
    return true;
}

bool ResourceManager::ParseResources()
{
    XMLElement element;
    // Each resource element must be followed directly by its own end tag; nested children are
    // refused.
    while (mXMLParser->NextElement(&element)) {
        if (element.Type == XMLElement::TYPE_START) {
            bool ok;
            if (element.Value == "Image")
                ok = ParseImageResource(&element);
            else if (element.Value == "Sound")
                ok = ParseSoundResource(&element);
            else if (element.Value == "Font")
                ok = ParseFontResource(&element);
            else if (element.Value == "SetDefaults")
                ok = ParseSetDefaults(&element);
            else
                return Fail("Invalid Section '" + element.Value + "'");
            if (!ok)
                return false;
            XMLElement end;
            if (!mXMLParser->NextElement(&end))
                return false;
            if (end.Type != XMLElement::TYPE_END)
                return Fail("Unexpected element found.");
        } else if (element.Type == XMLElement::TYPE_ELEMENT) {
            return Fail("Element Not Expected '" + element.Value + "'");
        } else if (element.Type == XMLElement::TYPE_END) {
            return true;
        }
    }
    // Running out of elements inside a section returns false without calling Fail, so
    // ParseManifest reports it only when the parser itself flagged an error.
    return false;
}

bool ResourceManager::ParseSetDefaults(XMLElement* element)
{
    // Defaults apply to the elements after this one in document order and carry into later
    // Resources sections, since nothing here resets them.
    if (const std::string* path = Attribute(element, "path")) {
        // An empty value clears the prefix rather than send every path to the root.
        const std::string folder = WithoutTrailingSeparator(*path);
        // For example path="images\" or path="images" both give "images/", so a later
        // path="bg.png" becomes "images/bg.png".
        mDefaultPath = path->empty() ? std::string() : folder + "/";
    }
    if (const std::string* prefix = Attribute(element, "idprefix"))
        mDefaultIdPrefix = WithoutTrailingSeparator(*prefix);
    return true;
}

bool ResourceManager::ParseCommonResource(XMLElement* element, BaseRes* res, ResMap& map)
{
    // Ownership is taken at once, so every failing return below frees the new entry and the caller
    // must not touch it after a false result.
    std::unique_ptr<BaseRes> owned(res);
    const std::string* path = Attribute(element, "path");
    if (path == nullptr || path->empty())
        return Fail("No path specified.");
    res->mXMLAttributes = element->Attributes;
    res->mFromProgram = false;
    // Paths starting with '!' are markers rather than file names and get no default folder;
    // "!program" entries are never loaded by this class and are left out of per-group counts.
    if ((*path)[0] == '!') {
        res->mPath = *path;
        if (*path == "!program")
            res->mFromProgram = true;
    } else {
        res->mPath = mDefaultPath + *path;
    }
    // Without an id attribute the id is built from the file name part of the full path; the prefix
    // is added in both cases.
    if (const std::string* id = Attribute(element, "id"))
        res->mId = mDefaultIdPrefix + *id;
    else
        res->mId = mDefaultIdPrefix + GetFileNamePart(res->mPath, true);
    res->mResGroup = mCurResGroup;
    // Ids need only be unique within one type, because images, sounds and fonts are kept in
    // separate maps.
    if (map.count(res->mId) != 0)
        return Fail("Resource already defined.");
    map[res->mId] = std::move(owned);
    // The group list holds a non-owning pointer to the entry the map now owns, in manifest order,
    // which is the order a group loads in.
    mResGroupMap[mCurResGroup].push_back(res);
    return true;
}

bool ResourceManager::ParseSoundResource(XMLElement* element)
{
    auto* res = new SoundRes();
    res->mManager = this;
    if (!ParseCommonResource(element, res, mSoundMap))
        return false;
    if (const std::string* volume = Attribute(element, "volume")) {
        double value = -1.0;
        // A volume that does not parse or is not finite leaves the default in place; DoLoadSound
        // applies it only when it is zero or more.
        if (std::sscanf(volume->c_str(), "%lf", &value) == 1 && std::isfinite(value))
            res->mVolume = value;
    }
    if (const std::string* pan = Attribute(element, "pan")) {
        int value = 0;
        if (std::sscanf(pan->c_str(), "%d", &value) == 1)
            res->mPan = value;
    }
    return true;
}

bool ResourceManager::ParseImageResource(XMLElement* element)
{
    auto* res = new ImageRes();
    if (!ParseCommonResource(element, res, mImageMap))
        return false;
    // Palettising is on unless "nopal" is present; the other flags are on only when their
    // attribute is present, whatever its value.
    res->mPalletize = !Has(element, "nopal");
    res->mA4R4G4B4 = Has(element, "a4r4g4b4");
    res->mA8R8G8B8 = Has(element, "a8r8g8b8");
    res->mDDSurface = Has(element, "ddsurface");
    res->mMinimizeSubdivisions = Has(element, "minsubdivide");
    const bool is3D = mApp != nullptr && mApp->IsDisplay3D();
    // "nobits" always applies, while "nobits3d" and "nobits2d" apply only when the display mode
    // matches.
    res->mNoBits = Has(element, "nobits") || (is3D && Has(element, "nobits3d")) ||
                   (!is3D && Has(element, "nobits2d"));
    // Alpha image paths always get the default folder, even when they start with '!'.
    if (const std::string* alpha = Attribute(element, "alphaimage"))
        res->mAlphaImage = mDefaultPath + *alpha;
    if (const std::string* grid = Attribute(element, "alphagrid"))
        res->mAlphaGridImage = mDefaultPath + *grid;
    if (const std::string* color = Attribute(element, "alphacolor")) {
        // The colour is read as hexadecimal, so alphacolor="FF00FF" gives 0xFF00FF; text that does
        // not parse keeps the value already on the entry.
        unsigned int value = 0xFFFFFF;
        if (std::sscanf(color->c_str(), "%x", &value) == 1)
            res->mAlphaColor = value;
    }
    if (const std::string* variant = Attribute(element, "variant"))
        res->mVariant = *variant;
    if (const std::string* rows = Attribute(element, "rows"))
        res->mRows = std::clamp(ReadInt(rows->c_str()), 1, kMaxCels);
    if (const std::string* cols = Attribute(element, "cols"))
        res->mCols = std::clamp(ReadInt(cols->c_str()), 1, kMaxCels);

    int type = AnimInfo::AnimType_None;
    if (const std::string* anim = Attribute(element, "anim")) {
        // The animation word is matched case-insensitively, and an unknown word fails the whole
        // manifest.
        const std::string word = ToLower(*anim);
        if (word == "none")
            type = AnimInfo::AnimType_None;
        else if (word == "once")
            type = AnimInfo::AnimType_Once;
        else if (word == "pingpong")
            type = AnimInfo::AnimType_PingPong;
        else if (word == "loop")
            type = AnimInfo::AnimType_Loop;
        else
            return Fail("Invalid animation type.");
    }
    res->mAnimInfo.mAnimType = type;
    // Delay and frame attributes are read only for animated images; for anim="none" they are
    // ignored.
    if (type != AnimInfo::AnimType_None) {
        int beginDelay = 0;
        int endDelay = 0;
        if (const std::string* delay = Attribute(element, "framedelay"))
            res->mAnimInfo.mFrameDelay = ReadInt(delay->c_str());
        if (const std::string* delay = Attribute(element, "begindelay"))
            beginDelay = ReadInt(delay->c_str());
        if (const std::string* delay = Attribute(element, "enddelay"))
            endDelay = ReadInt(delay->c_str());
        if (const std::string* list = Attribute(element, "perframedelay"))
            res->mAnimInfo.mPerFrameDelay = ReadIntList(*list);
        if (const std::string* list = Attribute(element, "framemap"))
            res->mAnimInfo.mFrameMap = ReadIntList(*list);
        // The frame count passed in is the larger grid side, so a strip of 1 row by 8 columns
        // animates over 8 frames.
        res->mAnimInfo.Compute(std::max(res->mRows, res->mCols), beginDelay, endDelay);
    }
    return true;
}

bool ResourceManager::ParseFontResource(XMLElement* element)
{
    auto* res = new FontRes();
    if (!ParseCommonResource(element, res, mFontMap))
        return false;
    if (const std::string* image = Attribute(element, "image"))
        res->mImagePath = *image;
    if (const std::string* tags = Attribute(element, "tags"))
        res->mTags = *tags;
    // For example path="!sys:Arial" becomes "Arial"; because the path starts with '!', no default
    // folder was added to it.
    if (res->mPath.compare(0, 5, "!sys:") == 0) {
        res->mSysFont = true;
        res->mPath = res->mPath.substr(5);
        const std::string* size = Attribute(element, "size");
        // A missing size reads as -1, so it fails the same way as size="0".
        res->mSize = size != nullptr ? ReadInt(size->c_str()) : -1;
        if (res->mSize < 1)
            return Fail("SysFont needs point size");
        res->mBold = Has(element, "bold");
        res->mItalic = Has(element, "italic");
        res->mShadow = Has(element, "shadow");
        res->mUnderline = Has(element, "underline");
    }
    return true;
}

// Loading

bool ResourceManager::LoadResources(const std::string& group)
{
    mError.clear();
    mHasFailed = false;
    // Each LoadNextResource call loads one entry; the loop ends when the group is done or a load
    // fails, and mHasFailed tells the two apart.
    StartLoadResources(group);
    while (LoadNextResource()) {
    }
    if (mHasFailed)
        return false;
    mLoadedGroups.insert(group);
    return true;
}

void ResourceManager::StartLoadResources(const std::string& group)
{
    mError.clear();
    mHasFailed = false;
    mLoadingGroup = group;
    // Creating the empty list here lets LoadNextResource's lookup succeed for an unknown group,
    // which then loads nothing.
    mResGroupMap[group]; // a group that is not defined loads as an empty one
    mLoading = true;
    mNextIndex = 0;
}

bool ResourceManager::LoadNextResource()
{
    // Returns true after each resource it loads, false when the group is exhausted or a failure
    // has been recorded.
    if (mHasFailed || !mLoading)
        return false;
    auto it = mResGroupMap.find(mLoadingGroup);
    if (it == mResGroupMap.end())
        return false;
    const ResList& list = it->second;
    while (mNextIndex < list.size()) {
        // The index moves past an entry before it is loaded, so the next call continues with the
        // following one.
        BaseRes* res = list[mNextIndex++];
        if (res->mFromProgram)
            continue;
        switch (res->mType) {
        case BaseRes::TYPE_IMAGE: {
            auto* image = static_cast<ImageRes*>(res);
            // Entries that already hold their object are skipped, so loading a group again after a
            // partial failure or a DeleteResources loads only what is missing.
            if (image->mImage.GetImage() != nullptr || image->mImage.mSharedImage != nullptr)
                continue;
            return DoLoadImage(image);
        }
        case BaseRes::TYPE_SOUND: {
            auto* sound = static_cast<SoundRes*>(res);
            if (sound->mSoundId != -1)
                continue;
            return DoLoadSound(sound);
        }
        case BaseRes::TYPE_FONT: {
            auto* font = static_cast<FontRes*>(res);
            if (font->mFont)
                continue;
            return DoLoadFont(font);
        }
        default:
            continue;
        }
    }
    return false;
}

bool ResourceManager::MergeAlphaImage(ImageRes* res, MemoryImage* image)
{
    std::unique_ptr<ImageLib::Image> alpha = ImageLib::LoadImage(res->mAlphaImage, true);
    if (!alpha || alpha->GetBits() == nullptr)
        return Fail(FormatString("Failed to load image: %s", res->mAlphaImage.c_str()));
    if (alpha->GetWidth() != image->mWidth || alpha->GetHeight() != image->mHeight)
        return Fail(FormatString("AlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 res->mAlphaImage.c_str()));
    std::uint32_t* pixels = image->GetPixels();
    if (pixels == nullptr)
        return Fail(FormatString("Failed to load image: %s", res->mPath.c_str()));
    const std::uint32_t* source = alpha->GetBits();
    const std::size_t count = static_cast<std::size_t>(image->mWidth) * image->mHeight;
    // Only the low byte of each alpha pixel is used as the new alpha; colour is kept, so source
    // 0x00000080 over 0xFF112233 gives 0x80112233.
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = (pixels[i] & 0x00FFFFFF) | ((source[i] & 0xFF) << 24);
    image->OnPixelsChanged();
    return true;
}

bool ResourceManager::MergeAlphaGrid(ImageRes* res, MemoryImage* image)
{
    std::unique_ptr<ImageLib::Image> alpha = ImageLib::LoadImage(res->mAlphaGridImage, true);
    if (!alpha || alpha->GetBits() == nullptr)
        return Fail(FormatString("Failed to load image: %s", res->mAlphaGridImage.c_str()));
    // One cel-sized alpha image is applied to every cel; for a 256x64 image with 4 columns and 1
    // row each cel is 64x64, so the alpha image must be 64x64. Pixels left over by the integer
    // division at the right or bottom edge are not changed.
    const int celWidth = image->mWidth / std::max(res->mCols, 1);
    const int celHeight = image->mHeight / std::max(res->mRows, 1);
    if (alpha->GetWidth() != celWidth || alpha->GetHeight() != celHeight)
        return Fail(FormatString("GridAlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 res->mAlphaGridImage.c_str()));
    std::uint32_t* pixels = image->GetPixels();
    if (pixels == nullptr)
        return Fail(FormatString("Failed to load image: %s", res->mPath.c_str()));
    const std::uint32_t* source = alpha->GetBits();
    for (int row = 0; row < res->mRows; ++row) {
        for (int col = 0; col < res->mCols; ++col) {
            for (int y = 0; y < celHeight; ++y) {
                // The destination starts at image row row*celHeight+y and column col*celWidth,
                // while the source row is y of the single cel-sized alpha image.
                std::uint32_t* dest = pixels + static_cast<std::size_t>(row * celHeight + y) * image->mWidth +
                                      static_cast<std::size_t>(col) * celWidth;
                const std::uint32_t* from = source + static_cast<std::size_t>(y) * celWidth;
                for (int x = 0; x < celWidth; ++x)
                    dest[x] = (dest[x] & 0x00FFFFFF) | ((from[x] & 0xFF) << 24);
            }
        }
    }
    image->OnPixelsChanged();
    return true;
}

bool ResourceManager::DoLoadImage(ImageRes* res)
{
    if (mApp == nullptr)
        return Fail(FormatString("Failed to load image: %s", res->mPath.c_str()));
    // The compose colour is global, so it is set only around the acquire and put back to 0xFFFFFF
    // afterwards, keeping one resource's colour out of later loads.
    ImageLib::gAlphaComposeColor = res->mAlphaColor;
    bool isNew = false;
    SharedImageHandle handle = mApp->AcquireSharedImage(res->mPath, res->mVariant, &isNew);
    ImageLib::gAlphaComposeColor = 0xFFFFFF;
    MemoryImage* image = handle.GetImage();
    if (image == nullptr)
        return Fail(FormatString("Failed to load image: %s", res->mPath.c_str()));
    // Alpha merges run only when the shared image was created by this call; an image already
    // shared keeps the pixels it already has.
    if (isNew) {
        if (!res->mAlphaImage.empty() && !MergeAlphaImage(res, image))
            return false;
        if (!res->mAlphaGridImage.empty() && !MergeAlphaGrid(res, image))
            return false;
    }
    image->UpdateAlphaFlags();
    res->mImage = handle;
    image->mPurgePixels = res->mNoBits;
    auto* surfaceImage = dynamic_cast<DDImage*>(image);
    if (res->mDDSurface) {
        image->UpdateAlphaFlags();
        // A surface is built, and the pixels marked for purging, only for images with no
        // translucent pixels.
        if (!image->mHasTranslucent) {
            if (surfaceImage != nullptr)
                surfaceImage->BuildSurface();
            image->mPurgePixels = true;
        }
    }
    if (res->mPalletize) {
        if (surfaceImage != nullptr && surfaceImage->mSurface)
            image->mPalettised = true; // palettised again when the surface is restored
        else
            image->Palettize();
    }
    if (res->mMinimizeSubdivisions)
        image->mTextureFlags |= MemoryImage::kTexturePow2;
    if (res->mA4R4G4B4)
        image->mTextureFlags |= MemoryImage::kTexturePrefer4444;
    if (res->mA8R8G8B8)
        image->mTextureFlags |= MemoryImage::kTextureNo565;
    if (res->mAnimInfo.mAnimType != AnimInfo::AnimType_None)
        image->mAnimInfo = std::make_unique<AnimInfo>(res->mAnimInfo);
    image->mNumRows = res->mRows;
    image->mNumCols = res->mCols;
    // Pixels are freed only after every step above that reads or changes them.
    if (image->mPurgePixels)
        image->FreePixels();
    ResourceLoaded(res);
    return true;
}

bool ResourceManager::DoLoadSound(SoundRes* res)
{
    SoundManager* sounds = mApp != nullptr ? mApp->mSoundManager : nullptr;
    const int id = sounds != nullptr ? sounds->GetFreeSoundId() : -1;
    if (id < 0)
        return Fail("Out of free sound ids");
    // A non-negative id here means the sound manager is present, as id is -1 otherwise.
    if (!sounds->LoadSound(static_cast<unsigned int>(id), res->mPath))
        return Fail(FormatString("Failed to load sound: %s", res->mPath.c_str()));
    if (res->mVolume >= 0.0)
        sounds->SetBaseVolume(static_cast<unsigned int>(id), res->mVolume);
    if (res->mPan != 0)
        sounds->SetBasePan(static_cast<unsigned int>(id), res->mPan);
    // The id is stored only on success, so a failed sound stays at -1 and is tried again by a
    // later load of its group.
    res->mSoundId = id;
    ResourceLoaded(res);
    return true;
}

bool ResourceManager::DoLoadFont(FontRes* res)
{
    std::unique_ptr<Font> font;
    ImageFont* imageFont = nullptr;
    // A font comes from one of four sources, checked in order: a system font, an image font over
    // the "image" attribute's picture, a clone of another font via "!ref:", or an image font read
    // from the path.
    if (res->mSysFont) {
        const bool win9x = IsWin9x();
        // On Win9x bold is not requested from the system but simulated by the font instead.
        auto sys = std::make_unique<SysFont>(mApp, res->mPath, res->mSize, 0, res->mBold && !win9x, res->mItalic,
                                             res->mUnderline);
        if (win9x)
            sys->mSimulateBold = res->mBold;
        sys->mDrawShadow = res->mShadow;
        font = std::move(sys);
    } else if (!res->mImagePath.empty()) {
        MemoryImage* picture = mApp != nullptr ? mApp->GetImage(res->mImagePath, true) : nullptr;
        if (picture == nullptr)
            return Fail(FormatString("Failed to load image: %s", res->mImagePath.c_str()));
        res->mImage.reset(picture);
        auto made = std::make_unique<ImageFont>(picture, res->mPath);
        imageFont = made.get();
        font = std::move(made);
    } else if (res->mPath.compare(0, 5, "!ref:") == 0) {
        // For "!ref:FONT_A" the font FONT_A must already be loaded, which in practice means it
        // comes earlier in load order; otherwise loading fails.
        const std::string refId = res->mPath.substr(5);
        auto it = mFontMap.find(refId);
        Font* source = it == mFontMap.end() ? nullptr : static_cast<FontRes*>(it->second.get())->mFont.get();
        if (source == nullptr)
            return Fail("Ref font not found: " + refId);
        font.reset(source->Clone());
        imageFont = dynamic_cast<ImageFont*>(font.get());
    } else {
        auto made = std::make_unique<ImageFont>(mApp, res->mPath);
        imageFont = made.get();
        font = std::move(made);
    }
    if (imageFont != nullptr) {
        // A font that did not load is dropped together with its picture, so the entry stays
        // unloaded for a later attempt.
        if (!imageFont->IsLoaded()) {
            font.reset();
            res->mImage.reset();
            return Fail(FormatString("Failed to load font: %s", res->mPath.c_str()));
        }
        const std::vector<std::string> tags = SplitTags(res->mTags);
        // Active layers are rebuilt only when at least one tag was given.
        if (!tags.empty()) {
            for (const std::string& tag : tags)
                imageFont->AddTag(tag);
            imageFont->BuildActiveLayers();
            imageFont->mActiveListValid = true;
        }
    }
    res->mFont = std::move(font);
    ResourceLoaded(res);
    return true;
}

// Lookups and freeing

SharedImageHandle ResourceManager::GetImageThrow(const std::string& id)
{
    // Only a loaded image is returned; a known but unloaded id is treated like an unknown one.
    auto it = mImageMap.find(id);
    if (it != mImageMap.end()) {
        auto* res = static_cast<ImageRes*>(it->second.get());
        if (res->mImage.GetImage() != nullptr)
            return res->mImage;
    }
    // The failure is recorded, unless an earlier one is already kept, before the exception is
    // thrown.
    const std::string message = FormatString("Image resource not found: %s", id.c_str());
    Fail(message);
    throw ResourceManagerException(message);
}

int ResourceManager::GetSoundThrow(const std::string& id)
{
    auto it = mSoundMap.find(id);
    if (it != mSoundMap.end()) {
        auto* res = static_cast<SoundRes*>(it->second.get());
        if (res->mSoundId != -1)
            return res->mSoundId;
    }
    const std::string message = FormatString("Sound resource not found: %s", id.c_str());
    Fail(message);
    throw ResourceManagerException(message);
}

Font* ResourceManager::GetFontThrow(const std::string& id)
{
    auto it = mFontMap.find(id);
    if (it != mFontMap.end()) {
        auto* res = static_cast<FontRes*>(it->second.get());
        if (res->mFont)
            return res->mFont.get();
    }
    const std::string message = FormatString("Font resource not found: %s", id.c_str());
    Fail(message);
    throw ResourceManagerException(message);
}

SharedImageHandle ResourceManager::GetImage(const std::string& id)
{
    // Unlike GetImageThrow, an unknown id gives an empty handle and a known id gives whatever the
    // entry holds, loaded or not.
    auto it = mImageMap.find(id);
    if (it == mImageMap.end())
        return SharedImageHandle();
    return static_cast<ImageRes*>(it->second.get())->mImage;
}

Font* ResourceManager::GetFont(const std::string& id)
{
    auto it = mFontMap.find(id);
    if (it == mFontMap.end())
        return nullptr;
    return static_cast<FontRes*>(it->second.get())->mFont.get();
}

int ResourceManager::CountGroupResources(const std::string& group) const
{
    // An empty group name counts every entry of all three types, "!program" ones included; a named
    // group leaves those out.
    if (group.empty())
        return static_cast<int>(mImageMap.size() + mSoundMap.size() + mFontMap.size());
    auto it = mResGroupMap.find(group);
    if (it == mResGroupMap.end())
        return 0;
    return static_cast<int>(
        std::count_if(it->second.begin(), it->second.end(), [](const BaseRes* res) { return !res->mFromProgram; }));
}

void ResourceManager::DeleteResources(const std::string& group)
{
    // Entries stay in their maps and group lists with only their loaded objects freed, so the
    // group can be loaded again.
    DeleteResourceMap(mImageMap, group);
    DeleteResourceMap(mSoundMap, group);
    DeleteResourceMap(mFontMap, group);
    mLoadedGroups.erase(group);
}

void ResourceManager::DeleteResourceMap(ResMap& map, const std::string& group)
{
    // An empty group name frees the loaded objects of every entry in the map.
    for (auto& entry : map)
        if (group.empty() || entry.second->mResGroup == group)
            entry.second->DeleteResource();
}

} // namespace Zesty

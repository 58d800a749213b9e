/*
 * Builds a font's layers from a descriptor or from a width-list file. HandleCommand receives each
 * parsed command as a list whose first element is the command name. It checks the parameter count
 * against a table, then applies the command to the defines, the character map or a named layer.
 * Layers are looked up by upper-cased name in mFontLayerMap, which points into mFontLayerList.
 * Errors go through Error, which records them in the parser and, when an application is set, shows
 * a popup naming the current line. Each object loads once, since mInitialized blocks a second
 * load; LoadWidthList instead builds one unnamed layer over a horizontal strip image.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/ImageFont.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/misc/PathUtils.h"
#include "engine/misc/StringUtils.h"

namespace Zesty {

namespace {

// Gives a single element's text, or null for a missing element or a list, so callers can reject
// lists and absent parameters with one test.
const std::string* Token(const DataElement* element)
{
    if (element == nullptr || element->mIsList)
        return nullptr;
    return &static_cast<const SingleDataElement*>(element)->mString;
}

// Fails on lists, on missing elements and on text that ParseInt rejects; out is left untouched on
// failure.
bool IntArg(const DataElement* element, int& out)
{
    const std::string* token = Token(element);
    std::int32_t value = 0;
    if (token == nullptr || !ParseInt(*token, value))
        return false;
    out = value;
    return true;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int ClampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// Kinds of the commands that assign one value per listed character.
enum CharListKind { kCharWidths, kImageMap, kCharOffsets, kKerningPairs, kCharOrders };

} // namespace

// FontLayer

FontLayer::FontLayer(FontData* fontData) : mFontData(fontData) {}

FontLayer::FontLayer(const FontLayer& other)
    : mFontData(other.mFontData), mRequiredTags(other.mRequiredTags), mExcludedTags(other.mExcludedTags),
      mColorMult(other.mColorMult), mColorAdd(other.mColorAdd), mImage(other.mImage), mDrawMode(other.mDrawMode),
      mOffsetX(other.mOffsetX), mOffsetY(other.mOffsetY), mSpacing(other.mSpacing),
      mMinPointSize(other.mMinPointSize), mMaxPointSize(other.mMaxPointSize), mPointSize(other.mPointSize),
      mAscent(other.mAscent), mAscentPadding(other.mAscentPadding), mHeight(other.mHeight),
      mDefaultHeight(other.mDefaultHeight), mLineSpacingOffset(other.mLineSpacingOffset),
      mBaseOrder(other.mBaseOrder)
{
    // The per-character table is an array, so it is copied element by element.
    std::copy(std::begin(other.mCharData), std::end(other.mCharData), std::begin(mCharData));
    // The copy shares the source's image but is marked as not owning an unshared one; the source
    // keeps that ownership.
    mImage.mOwnsUnshared = false;
}

FontLayer::~FontLayer() { mImage.Release(); }

// FontData

FontData::FontData()
{
    // Starts as the identity map: each byte maps to itself until SETCHARMAP or the width-list case
    // fallback changes it.
    for (int i = 0; i < 256; ++i)
        mCharMap[i] = static_cast<std::uint8_t>(i);
}

FontData::~FontData()
{
    // The layer map holds pointers into the layer list, so it is emptied before the list it points
    // into.
    mDefineMap.clear();
    mFontLayerMap.clear();
    mFontLayerList.clear();
}

bool FontData::LoadDescriptorFile(ZestyAppBase* app, const std::string& path)
{
    // A font loads once; a second load on the same object fails.
    if (mInitialized)
        return false;
    // The application must be set before parsing, since Error shows its popups through it.
    mApp = app;
    mSourceFile = path;
    mFontErrorHeader = "Font Descriptor Error in " + path + "\r\n";
    mInitialized = LoadDescriptor(path);
    // A descriptor that fails to parse reports the failure to the caller as well.
    return mInitialized;
}

std::string FontData::ErrorMessage(const std::string& text) const
{
    std::string message = mFontErrorHeader + text;
    if (!mCurrentLineText.empty())
        message += " on Line " + FormatString("%d:\r\n\r\n", mCurrentLine) + mCurrentLineText;
    return message;
}

bool FontData::Error(const std::string& text)
{
    // Records the error in the parser first, then shows a popup when an application is set; it
    // returns false so callers can write return Error(...).
    DescParser::Error(text);
    if (mApp != nullptr)
        mApp->ShowErrorPopup(ErrorMessage(text));
    return false;
}

bool FontData::ElementToLayer(const DataElement* element, FontLayer*& layer)
{
    const std::string* token = Token(element);
    if (token == nullptr)
        return false;
    // Layer names are case-insensitive: the key is upper-cased, as CREATELAYER stores it.
    auto it = mFontLayerMap.find(ToUpper(*token));
    if (it == mFontLayerMap.end())
        return Error("Undefined Layer");
    layer = it->second;
    return true;
}

bool FontData::ElementToColor(const DataElement* element, Color& color)
{
    if (element == nullptr)
        return false;
    // A list must hold four fractions from 0 to 1, each scaled by 255 and truncated, so 0.5 gives
    // 127; NaN fails the range test.
    if (element->mIsList) {
        std::vector<double> values;
        if (!ElementToDoubleList(element, values) || values.size() != 4)
            return false;
        int channels[4];
        for (int i = 0; i < 4; ++i) {
            if (!(values[i] >= 0.0 && values[i] <= 1.0))
                return false;
            channels[i] = static_cast<int>(255.0 * values[i]);
        }
        color = Color(channels[0], channels[1], channels[2], channels[3]);
        return true;
    }
    // A single value is an integer passed whole to Color.
    int value = 0;
    if (!IntArg(element, value))
        return false;
    color = Color(static_cast<std::uint32_t>(value));
    return true;
}

// Shared body of the commands that set one integer field of a layer; params are the command, the
// layer name and the value.
bool FontData::LayerIntCommand(const ListDataElement& params, int FontLayer::*field)
{
    FontLayer* layer = nullptr;
    int value = 0;
    if (!ElementToLayer(params.at(1), layer) || !IntArg(params.at(2), value))
        return Error("Invalid Paramater Type");
    layer->*field = value;
    return true;
}

// Assigns one value per listed character of a layer, and both lists must be the same length. A bad
// entry marks the command invalid, but the loop goes on, so valid entries before and after it
// still take effect before the error is reported. Kerning pairs need two-character entries; the
// other kinds need one.
bool FontData::CharListCommand(const ListDataElement& params, int kind)
{
    FontLayer* layer = nullptr;
    if (!ElementToLayer(params.at(1), layer))
        return Error("Invalid Paramater Type");
    std::vector<std::string> chars;
    bool invalid = !ElementToStringList(params.at(2), chars);
    std::vector<int> ints;
    ListDataElement items;
    std::size_t valueCount = 0;
    // Image maps and offsets take lists of lists; widths, orders and kerning take plain integers.
    if (kind == kImageMap || kind == kCharOffsets) {
        invalid = !ElementToList(params.at(3), items) || invalid;
        valueCount = items.size();
    } else {
        invalid = !ElementToIntList(params.at(3), ints) || invalid;
        valueCount = ints.size();
    }
    if (!invalid && chars.size() != valueCount)
        return Error("List Size Mismatch");
    if (!invalid) {
        MemoryImage* image = nullptr;
        // An image map needs the layer's image for its bounds check, so LAYERSETIMAGE must come
        // first.
        if (kind == kImageMap) {
            image = layer->mImage.GetImage();
            if (image == nullptr)
                return Error("Layer image not set");
        }
        const std::size_t want = kind == kKerningPairs ? 2 : 1;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            if (chars[i].size() != want) {
                invalid = true;
                continue;
            }
            CharData& data = layer->mCharData[static_cast<std::uint8_t>(chars[i][0])];
            switch (kind) {
            case kCharWidths:
                data.mWidth = ints[i];
                break;
            case kCharOrders:
                data.mOrder = ints[i];
                break;
            case kKerningPairs:
                // Only the low byte is kept, read as signed: 200 becomes -56 and -3 stays -3.
                data.mKerningOffsets[static_cast<std::uint8_t>(chars[i][1])] =
                    static_cast<std::int8_t>(static_cast<std::uint8_t>(ints[i] & 0xFF));
                break;
            case kCharOffsets: {
                std::vector<int> offset;
                if (!ElementToIntList(items.at(i), offset) || offset.size() != 2) {
                    invalid = true;
                    break;
                }
                data.mOffsetX = offset[0];
                data.mOffsetY = offset[1];
                break;
            }
            case kImageMap: {
                std::vector<int> r;
                if (!ElementToIntList(items.at(i), r) || r.size() != 4) {
                    invalid = true;
                    break;
                }
                // Checked in 64 bits so a huge width cannot wrap; this error stops the command at
                // once, keeping the entries already set.
                if (r[0] < 0 || r[1] < 0 || static_cast<long long>(r[0]) + r[2] > image->mWidth ||
                    static_cast<long long>(r[1]) + r[3] > image->mHeight)
                    return Error("Image rectangle out of bounds");
                data.mImageRect = Rect(r[0], r[1], r[2], r[3]);
                break;
            }
            default:
                break;
            }
        }
        // The default height is the tallest rect height plus y offset over every character; height
        // 20 with offset -2 counts as 18. Offsets set after this command do not update it.
        if (kind == kImageMap) {
            long long tallest = 0;
            for (const CharData& data : layer->mCharData)
                tallest = std::max(tallest, static_cast<long long>(data.mImageRect.mHeight) + data.mOffsetY);
            layer->mDefaultHeight = ClampToInt(tallest);
        }
    }
    if (invalid)
        return Error("Invalid Paramater Type");
    return true;
}

bool FontData::HandleCommand(const ListDataElement& params)
{
    // The command name is matched case-insensitively.
    const std::string command = ToUpper(*Token(params.at(0)));
    struct Shape {
        const char* name;
        std::size_t count;
    };
    // Each count includes the command name, so DEFINE's 3 means a name and a value.
    static const Shape shapes[] = {
        {"DEFINE", 3},
        {"CREATEHORZSPANRECTLIST", 4},
        {"SETDEFAULTPOINTSIZE", 2},
        {"SETCHARMAP", 3},
        {"CREATELAYER", 2},
        {"CREATELAYERFROM", 3},
        {"LAYERREQUIRETAGS", 3},
        {"LAYEREXCLUDETAGS", 3},
        {"LAYERPOINTRANGE", 4},
        {"LAYERSETPOINTSIZE", 3},
        {"LAYERSETHEIGHT", 3},
        {"LAYERSETIMAGE", 3},
        {"LAYERSETDRAWMODE", 3},
        {"LAYERSETCOLORMULT", 3},
        {"LAYERSETCOLORADD", 3},
        {"LAYERSETASCENT", 3},
        {"LAYERSETASCENTPADDING", 3},
        {"LAYERSETLINESPACINGOFFSET", 3},
        {"LAYERSETOFFSET", 3},
        {"LAYERSETCHARWIDTHS", 4},
        {"LAYERSETSPACING", 3},
        {"LAYERSETIMAGEMAP", 4},
        {"LAYERSETCHAROFFSETS", 4},
        {"LAYERSETKERNINGPAIRS", 4},
        {"LAYERSETBASEORDER", 3},
        {"LAYERSETCHARORDERS", 4},
    };
    const Shape* shape = nullptr;
    for (const Shape& s : shapes)
        if (command == s.name)
            shape = &s;
    if (shape == nullptr)
        return Error("Unknown Command");
    if (params.size() != shape->count)
        return Error("Invalid Number of Parameters");

    // DEFINE stores a named value for later commands. A list is resolved now, a token naming an
    // earlier define copies that define's value, and any other token is copied as written.
    // Redefining a name replaces it.
    if (command == "DEFINE") {
        const std::string* name = Token(params.at(1));
        // A name that IsLiteral accepts is refused as a define name.
        if (name == nullptr || IsLiteral(*name))
            return Error("Invalid Paramater Type");
        const DataElement* value = params.at(2);
        std::unique_ptr<DataElement> stored;
        if (value->mIsList) {
            auto list = std::make_unique<ListDataElement>();
            if (!ResolveList(static_cast<const ListDataElement&>(*value), *list))
                return false;
            stored = std::move(list);
        } else if (DataElement* other = FindDefine(*Token(value))) {
            stored = other->Clone();
        } else {
            stored = value->Clone();
        }
        mDefineMap[ToUpper(*name)] = std::move(stored);
        return true;
    }
    // Cuts a row into adjacent rectangles. The rect gives the start x, the y and the height, and
    // each width makes one rect: rect (10, 5, 0, 16) with widths 3 and 4 gives (10, 5, 3, 16) and
    // (13, 5, 4, 16). The rect's third value is not read.
    if (command == "CREATEHORZSPANRECTLIST") {
        const std::string* name = Token(params.at(1));
        std::vector<int> rect;
        std::vector<int> widths;
        if (name == nullptr || !ElementToIntList(params.at(2), rect) || rect.size() != 4 ||
            !ElementToIntList(params.at(3), widths))
            return Error("Invalid Paramater Type");
        auto list = std::make_unique<ListDataElement>();
        // x runs in 64 bits and is clamped per item, so long width lists cannot overflow.
        long long x = rect[0];
        for (int width : widths) {
            auto item = std::make_unique<ListDataElement>();
            for (long long v : {x, static_cast<long long>(rect[1]), static_cast<long long>(width),
                                static_cast<long long>(rect[3])})
                item->mElementVector.push_back(std::make_unique<SingleDataElement>(FormatString("%d", ClampToInt(v))));
            list->mElementVector.push_back(std::move(item));
            x += width;
        }
        mDefineMap[ToUpper(*name)] = std::move(list);
        return true;
    }
    if (command == "SETDEFAULTPOINTSIZE") {
        int value = 0;
        if (!IntArg(params.at(1), value))
            return Error("Invalid Paramater Type");
        mDefaultPointSize = value;
        return true;
    }
    if (command == "SETCHARMAP") {
        std::vector<std::string> from;
        std::vector<std::string> to;
        bool invalid = !ElementToStringList(params.at(1), from);
        invalid = !ElementToStringList(params.at(2), to) || invalid;
        if (!invalid && from.size() != to.size())
            return Error("List Size Mismatch");
        // Multi-character entries mark the command invalid; the single-character pairs around them
        // are still applied.
        if (!invalid) {
            for (std::size_t i = 0; i < from.size(); ++i) {
                if (from[i].size() != 1 || to[i].size() != 1) {
                    invalid = true;
                    continue;
                }
                mCharMap[static_cast<std::uint8_t>(from[i][0])] = static_cast<std::uint8_t>(to[i][0]);
            }
        }
        if (invalid)
            return Error("Invalid Paramater Type");
        return true;
    }
    if (command == "CREATELAYER" || command == "CREATELAYERFROM") {
        const std::string* name = Token(params.at(1));
        if (name == nullptr)
            return Error("Invalid Paramater Type");
        // CREATELAYER starts from defaults; CREATELAYERFROM copies an existing layer, its image
        // and character data included.
        if (command == "CREATELAYER") {
            mFontLayerList.emplace_back(this);
        } else {
            FontLayer* source = nullptr;
            if (!ElementToLayer(params.at(2), source))
                return Error("Invalid Paramater Type");
            mFontLayerList.emplace_back(*source);
        }
        const std::string key = ToUpper(*name);
        // A duplicate name is reported but returns true, so parsing goes on; the layer just added
        // stays in the list with no name to reach it.
        if (mFontLayerMap.count(key) != 0) {
            Error("Layer Already Exists");
            return true;
        }
        // The map keeps the address of the list's last element, which later additions to the list
        // must leave in place.
        mFontLayerMap[key] = &mFontLayerList.back();
        return true;
    }
    if (command == "LAYERREQUIRETAGS" || command == "LAYEREXCLUDETAGS") {
        FontLayer* layer = nullptr;
        std::vector<std::string> tags;
        if (!ElementToLayer(params.at(1), layer) || !ElementToStringList(params.at(2), tags))
            return Error("Invalid Paramater Type");
        auto& target = command == "LAYERREQUIRETAGS" ? layer->mRequiredTags : layer->mExcludedTags;
        // Tags are stored upper-cased and appended, so repeated commands add to the list.
        for (const std::string& tag : tags)
            target.push_back(ToUpper(tag));
        return true;
    }
    if (command == "LAYERPOINTRANGE") {
        FontLayer* layer = nullptr;
        int low = 0;
        int high = 0;
        if (!ElementToLayer(params.at(1), layer) || !IntArg(params.at(2), low) || !IntArg(params.at(3), high))
            return Error("Invalid Paramater Type");
        layer->mMinPointSize = low;
        layer->mMaxPointSize = high;
        return true;
    }
    if (command == "LAYERSETPOINTSIZE")
        return LayerIntCommand(params, &FontLayer::mPointSize);
    if (command == "LAYERSETHEIGHT")
        return LayerIntCommand(params, &FontLayer::mHeight);
    if (command == "LAYERSETASCENT")
        return LayerIntCommand(params, &FontLayer::mAscent);
    if (command == "LAYERSETASCENTPADDING")
        return LayerIntCommand(params, &FontLayer::mAscentPadding);
    if (command == "LAYERSETLINESPACINGOFFSET")
        return LayerIntCommand(params, &FontLayer::mLineSpacingOffset);
    if (command == "LAYERSETSPACING")
        return LayerIntCommand(params, &FontLayer::mSpacing);
    if (command == "LAYERSETBASEORDER")
        return LayerIntCommand(params, &FontLayer::mBaseOrder);
    if (command == "LAYERSETIMAGE") {
        FontLayer* layer = nullptr;
        std::string path;
        if (!ElementToLayer(params.at(1), layer) || !ElementToString(params.at(2), path))
            return Error("Invalid Paramater Type");
        // The image path is taken relative to the descriptor's directory.
        const std::string resolved = ResolvePathFrom(path, GetDirPart(mSourceFile, true));
        if (mApp == nullptr)
            return Error("Failed to Load Image");
        bool isNew = false;
        SharedImageHandle handle = mApp->AcquireSharedImage(resolved, "", &isNew);
        MemoryImage* image = handle.GetImage();
        if (image == nullptr)
            return Error("Failed to Load Image");
        // Only an image loaded by this call is palettized; an image already shared was loaded
        // earlier.
        if (isNew)
            image->Palettize();
        layer->mImage = handle;
        return true;
    }
    if (command == "LAYERSETDRAWMODE") {
        FontLayer* layer = nullptr;
        int mode = 0;
        // Only modes 0 and 1 (normal and additive) are accepted.
        if (!ElementToLayer(params.at(1), layer) || !IntArg(params.at(2), mode) || (mode != 0 && mode != 1))
            return Error("Invalid Paramater Type");
        layer->mDrawMode = mode;
        return true;
    }
    if (command == "LAYERSETCOLORMULT" || command == "LAYERSETCOLORADD") {
        FontLayer* layer = nullptr;
        Color color;
        if (!ElementToLayer(params.at(1), layer) || !ElementToColor(params.at(2), color))
            return Error("Invalid Paramater Type");
        (command == "LAYERSETCOLORMULT" ? layer->mColorMult : layer->mColorAdd) = color;
        return true;
    }
    if (command == "LAYERSETOFFSET") {
        FontLayer* layer = nullptr;
        std::vector<int> offset;
        if (!ElementToLayer(params.at(1), layer) || !ElementToIntList(params.at(2), offset) || offset.size() != 2)
            return Error("Invalid Paramater Type");
        layer->mOffsetX = offset[0];
        layer->mOffsetY = offset[1];
        return true;
    }
    if (command == "LAYERSETCHARWIDTHS")
        return CharListCommand(params, kCharWidths);
    if (command == "LAYERSETIMAGEMAP")
        return CharListCommand(params, kImageMap);
    if (command == "LAYERSETCHAROFFSETS")
        return CharListCommand(params, kCharOffsets);
    if (command == "LAYERSETKERNINGPAIRS")
        return CharListCommand(params, kKerningPairs);
    // The table check has already rejected other names, so the only command left is
    // LAYERSETCHARORDERS.
    return CharListCommand(params, kCharOrders); // LAYERSETCHARORDERS
}

// Loads a width-list file for a single strip image. The file gives the space width and ascent
// first, then pairs of one character and its width, laid left to right across the image. The one
// layer is stored under the empty name.
bool FontData::LoadWidthList(MemoryImage* fontImage, const std::string& path)
{
    if (mInitialized)
        return false;
    std::string nativePath = path;
    // Backslash separators become forward slashes before fopen.
    std::replace(nativePath.begin(), nativePath.end(), '\\', '/');
    std::FILE* file = std::fopen(nativePath.c_str(), "r");
    if (file == nullptr)
        return false;
    mSourceFile = path;

    mFontLayerList.emplace_back(this);
    FontLayer& layer = mFontLayerList.back();
    mFontLayerMap[""] = &layer;
    layer.mImage.AssignUnshared(fontImage);
    // A null image gives height 0 to the default height and to every glyph rect.
    const int imageHeight = fontImage != nullptr ? fontImage->mHeight : 0;
    layer.mDefaultHeight = imageHeight;
    layer.mAscent = imageHeight;

    int spaceWidth = 0;
    int ascent = 0;
    // If the two header numbers are missing, the layer keeps the image height as its ascent and
    // gets no glyphs.
    if (std::fscanf(file, "%d%d", &spaceWidth, &ascent) == 2) {
        layer.mCharData[static_cast<std::uint8_t>(' ')].mWidth = spaceWidth;
        layer.mAscent = ascent;
        long long x = 0;
        char glyph[2] = {};
        int width = 0;
        // Each glyph starts where the previous one ended: A 7 then B 8 puts A at x 0 and B at x 7,
        // both at full image height.
        while (std::fscanf(file, "%1s%d", glyph, &width) == 2) {
            CharData& data = layer.mCharData[static_cast<std::uint8_t>(glyph[0])];
            data.mImageRect = Rect(ClampToInt(x), 0, width, imageHeight);
            data.mWidth = width;
            x += width;
        }
    }
    std::fclose(file);

    // A letter with no width falls back to its other case when that case has one, so a file
    // listing only lowercase still draws uppercase text.
    for (int c = 'A'; c <= 'Z'; ++c) {
        const int lower = c - 'A' + 'a';
        if (layer.mCharData[c].mWidth == 0 && layer.mCharData[lower].mWidth != 0)
            mCharMap[c] = static_cast<std::uint8_t>(lower);
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        const int upper = c - 'a' + 'A';
        if (layer.mCharData[c].mWidth == 0 && layer.mCharData[upper].mWidth != 0)
            mCharMap[c] = static_cast<std::uint8_t>(upper);
    }
    // A file that opened counts as loaded even when its numbers did not parse.
    mInitialized = true;
    return true;
}

} // namespace Zesty

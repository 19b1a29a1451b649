#include "engine/RoomyCopy.h"

namespace kovra::detail
{
namespace
{
// juce::Array keeps the size of its storage to itself, and a String array always grows into a
// new block. An explicit instantiation may name a private member, so this one hands out the
// array's storage, whose capacity is public.
struct StringStorageTag
{
};
constexpr auto stringStorage (StringStorageTag) noexcept;

template <auto member>
struct StringStorageOf
{
    friend constexpr auto stringStorage (StringStorageTag) noexcept { return member; }
};

template struct StringStorageOf<&juce::Array<juce::String>::values>;
} // namespace

int roomOf (const juce::StringArray& a) noexcept
{
    return (a.strings.*stringStorage (StringStorageTag {})).capacity();
}
} // namespace kovra::detail

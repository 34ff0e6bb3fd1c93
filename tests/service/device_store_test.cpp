/*
 * Tests DeviceStore on real database files in temporary folders: which key admits a device, what a
 * save or an unlink changes, and how many devices fit. The tests admit a device before they save
 * for it, and reopen the same file with a second store where data must outlive the first. Versions
 * are compared through updated_at, which is 0 until the first save.
 */
#include "site/device_store.hpp"

#include "unit/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace mipo::site {
namespace {

constexpr char id[] = "mipo_0123456789abcdef0123456789abcdef";
std::string const key = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

// Saves differ only in hue and name, so the hue tells which save a later read returned.
LoadoutChange change(double hue, std::optional<std::string> name = std::nullopt)
{
    return { .loadout = { .hue = hue, .size = 1.2, .form = "legs" }, .pet_name = std::move(name) };
}

TEST(DeviceStore, TheFirstKeyRegistersAndOnlyItIsLetInLater)
{
    TempFolder folder;
    DeviceStore store(folder.path / "site.sqlite3");
    EXPECT_EQ(store.admit(id, key), Admission::granted);
    EXPECT_EQ(store.admit(id, key), Admission::granted);
    // This key is as long as the right one, so only its content can be the reason for the refusal.
    EXPECT_EQ(store.admit(id, std::string(64, 'b')), Admission::wrong_key);
    auto state = store.state(id);
    EXPECT_FALSE(state.linked);
    EXPECT_FALSE(state.loadout);
    EXPECT_EQ(state.updated_at, 0);
}

TEST(DeviceStore, KeepsOnlyAHashOfTheKey)
{
    TempFolder folder;
    auto file = folder.path / "site.sqlite3";
    {
        // The inner scope closes the store before its files are read from disk.
        DeviceStore store(file);
        store.admit(id, key);
    }
    std::string bytes;
    // SQLite may keep journal files beside the database, so the whole folder is searched.
    for (auto const& entry : std::filesystem::directory_iterator(folder.path)) {
        std::ifstream in(entry.path(), std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(bytes.find(id), std::string::npos); // the id is there in plain text…
    // Searching for a prefix also finds a key that was stored cut short. The id holds its digits
    // in ascending order and cannot match by accident.
    EXPECT_EQ(bytes.find(key.substr(0, 16)), std::string::npos); // …the key is not
}

TEST(DeviceStore, SavesLinkAndRaiseTheVersionAndSurviveAReopen)
{
    TempFolder folder;
    auto file = folder.path / "site.sqlite3";
    std::int64_t second_version = 0;
    {
        DeviceStore store(file);
        store.admit(id, key);
        auto first = store.save(id, change(10, "Bo"));
        auto second = store.save(id, change(20));
        EXPECT_TRUE(second.linked);
        // Strictly greater, so two saves within one clock tick must still get different versions.
        EXPECT_GT(second.updated_at, first.updated_at);
        EXPECT_FALSE(second.pet_name); // a save without a name clears it
        second_version = second.updated_at;
        ASSERT_TRUE(store.unlink(id));
        EXPECT_FALSE(store.unlink("mipo_unknown_device"));
    }
    DeviceStore store(file);
    auto state = store.state(id);
    // Unlinking clears the flag but keeps the loadout of the last save, hue 20 and not 10.
    EXPECT_FALSE(state.linked);
    ASSERT_TRUE(state.loadout);
    EXPECT_EQ(state.loadout->hue, 20);
    EXPECT_EQ(state.loadout->form, "legs");
    // Versions go on rising across a reopen instead of starting again.
    EXPECT_EQ(store.save(id, change(30)).updated_at > second_version, true);
    EXPECT_EQ(store.admit(id, std::string(64, 'b')), Admission::wrong_key);
}

TEST(DeviceStore, ListsLinkedDevicesOnly)
{
    TempFolder folder;
    DeviceStore store(folder.path / "site.sqlite3");
    store.admit("mipo_device_one", key);
    store.admit("mipo_device_two", key);
    store.save("mipo_device_two", change(40, "Two"));
    // Device one was admitted but never saved, and admission alone does not link.
    auto linked = store.linked_devices();
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].id, "mipo_device_two");
    EXPECT_EQ(linked[0].state.pet_name, "Two");
}

TEST(DeviceStore, RefusesNewDevicesWhenFull)
{
    TempFolder folder;
    DeviceStore store(folder.path / "site.sqlite3", 2);
    EXPECT_EQ(store.admit("mipo_device_one", key), Admission::granted);
    EXPECT_EQ(store.admit("mipo_device_two", key), Admission::granted);
    EXPECT_EQ(store.admit("mipo_device_three", key), Admission::full);
    // A full store still admits a device it already knows; the limit of 2 holds back only new
    // ones.
    EXPECT_EQ(store.admit("mipo_device_one", key), Admission::granted);
}

TEST(DeviceStore, AFolderThatCannotHoldTheFileIsAnError)
{
    TempFolder folder;
    // The store does not create missing parent folders, and the constructor itself reports the
    // failure.
    EXPECT_THROW(DeviceStore(folder.path / "missing" / "site.sqlite3"), std::runtime_error);
}

}
}

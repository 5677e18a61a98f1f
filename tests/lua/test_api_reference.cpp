// What the class binder records: the API reference, strict members and pairs() on bound classes.
#include "lua/api_reference.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "lua/class_binder.h"
#include "lua_test_util.h"

namespace {

using lua_test::ErrorOf;
using lua_test::Eval;

// The values matter to the tests: scripts see an enum member as its number, and the reference
// table prints them.
enum class Mode { Slow = 1, Fast = 2 };

struct Vehicle {
    virtual ~Vehicle() = default;
    int wheels = 4;
    std::string Honk() const { return "honk"; }
};
// Covers the shapes of member the binder has to describe: overloaded constructors and methods, an
// optional enum parameter, a nullable object pointer, a static function and plain fields.
struct Car : Vehicle {
    Car() = default;
    explicit Car(const std::string& name) : name(name) {}
    std::string name;
    Mode mode = Mode::Slow;
    double Drive(double km, std::optional<Mode> mode) { return km + (mode ? 1 : 0); }
    bool Park(int) { return true; }
    bool Park(const Car*, int) { return false; }
    static int Count() { return 2; }
};
// Returned by Spare but never bound to Lua, so the reference has no Lua name for it and falls back
// to its C++ name.
struct Unbound {};

// Fills a state with one example of each kind of binding, and the tests below share it. Car names
// Vehicle as its base, so Honk and wheels are reachable from a Car although they are bound once,
// on Vehicle.
void Bind(lua::State& state) {
    lua::Class<Vehicle>(state, "Garage", "Vehicle")
        .Field("wheels", &Vehicle::wheels)
        .Method("Honk", &Vehicle::Honk);
    lua::Class<Car>(state, "Garage", "Car")
        .Base<Vehicle>()
        .Constructor<>()
        .Constructor<std::string>()
        .Method("Drive", &Car::Drive)
        .Method("Park", static_cast<bool (Car::*)(int)>(&Car::Park))
        .Method("Park", static_cast<bool (Car::*)(const Car*, int)>(&Car::Park))
        .Method("Spare", [](Car&) { return Unbound{}; })
        .RawMethod("Load", [](lua_State*, Car&) { return 0; })
        .Static("Count", &Car::Count)
        .Property("mode", [](Car& c) { return c.mode; })
        .Field("name", &Car::name);
    // Fast is passed first on purpose of the check below: the reference lists Slow (1) before Fast
    // (2), ordered by value and neither by name nor by binding order.
    lua::Enum<Mode>(state, "Garage", "Mode", {{"Fast", Mode::Fast}, {"Slow", Mode::Slow}});
    // Binding the same name twice adds an overload and does not replace the first function.
    lua::GlobalFunction(state, "Garage", "Open", [](int hour) { return hour >= 8; });
    lua::GlobalFunction(state, "Garage", "Open",
                        [](int hour, Mode mode) { return hour >= 8 && mode == Mode::Fast; });
    // An empty module name places the function among the Lua globals.
    lua::GlobalFunction(state, "", "FindCar", [](const std::string&) -> Car* { return nullptr; });
    // These two are made by a script and not by the binder, so the reference knows no signature
    // for them and lists just their Lua type.
    state.DoString("Garage.Helper = function() end; Honk = 1", "=extra");
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ApiReference, ListsModulesClassesMembersWithTypesAndEnums) {
    lua::State state;
    Bind(state);
    const std::string md = lua::ApiReferenceMarkdown(state);
    // Each entry is one unbroken piece of the Markdown, with its headings and blank lines, so it
    // also fixes the order and spacing inside that piece. The order of the pieces among themselves
    // is not checked.
    const std::vector<std::string> expected = {
        "- `Garage`\n",
        "## Global functions, classes and enums\n\nFunctions:\n\n- `FindCar(string) -> Garage.Car?`\n",
        "## Module `Garage`\n\nFunctions:\n\n- `Garage.Open(integer) -> boolean`\n"
        "- `Garage.Open(integer, Garage.Mode) -> boolean`\n",
        "### `Garage.Car`\n\nExtends `Garage.Vehicle`.\n",
        "Constructors:\n\n- `Car.New() -> Garage.Car`\n- `Car.New(string) -> Garage.Car`\n",
        "Static functions:\n\n- `Car.Count() -> integer`\n",
        // The optional parameter and the enum type; overloads in the order bound; the object is not listed.
        "- `obj:Drive(number, Garage.Mode?) -> number`\n",
        "- `obj:Park(integer) -> boolean`\n- `obj:Park(Garage.Car?, integer) -> boolean`\n",
        "- `obj:Load(...) -> ...`\n",
        "- `obj:Spare() -> (anonymous namespace)::Unbound`\n",
        "- `obj.mode: Garage.Mode` (read-only)\n- `obj.name: string`\n",
        "### `Garage.Vehicle`\n\nMethods:\n\n- `obj:Honk() -> string`\n\nProperties:\n\n- `obj.wheels: "
        "integer`\n",
        "### `Garage.Mode` (enum)\n\n| Name | Value |\n|---|---|\n| `Slow` | 1 |\n| `Fast` | 2 |\n",
        // Globals the binder did not make: listed with their Lua type.
        "- `Garage.Helper`: function\n- `Honk`: number\n- `IsNull`: function\n",
    };
    for (const std::string& part : expected) EXPECT_TRUE(Has(md, part)) << part << "\nin:\n" << md;
    EXPECT_FALSE(Has(md, "`string.")) << "LuaJIT's own libraries are not listed";
    EXPECT_FALSE(Has(md, "- `FindCar`: function")) << "bound functions are not listed again among the others";
    EXPECT_EQ(md, lua::ApiReferenceMarkdown(state)) << "the same state gives the same text";
}

TEST(GlobalFunction, IsCalledLikeAnyBoundFunction) {
    lua::State state;
    Bind(state);
    // The number of arguments picks the overload: Open(9) is true because 9 >= 8, while Open(9,
    // Slow) is false because the mode is not Fast. Both results are joined into one string since
    // Eval returns a single value.
    const auto open =
        Eval(state, "tostring(Garage.Open(9)) .. ' ' .. tostring(Garage.Open(9, Garage.Mode.Slow))");
    ASSERT_TRUE(open && open->string());
    EXPECT_EQ(*open->string(), "true false");
    // FindCar has one signature, so the error can name the wrong argument. Open has two, so its
    // error lists the argument types received, here none.
    EXPECT_EQ(ErrorOf(state, "FindCar({})"),
              "eval:1: bad argument #1 to 'FindCar' (string expected, got table)");
    EXPECT_EQ(ErrorOf(state, "Garage.Open()"), "eval:1: no overload of 'Garage.Open' takes ()");
}

TEST(StrictMembers, UnknownMembersRaiseAnErrorNamingTheClassAndTheMember) {
    // A state takes over this switch when it is constructed. The strict state stays strict
    // although the switch is off again before Bind runs, and switching it off keeps the setting
    // from reaching states created later.
    lua::SetStrictMembers(true);
    lua::State strict;
    lua::SetStrictMembers(false);
    lua::State lenient;
    for (lua::State* state : {&strict, &lenient}) Bind(*state);

    // Without strict members a misspelled name simply reads as nil, on an instance as well as on
    // the class table.
    EXPECT_EQ(ErrorOf(lenient, "local x = Garage.Car.New().whels"), "");
    EXPECT_EQ(ErrorOf(lenient, "local x = Garage.Car.Cout"), "");
    struct Case {
        std::string code;
        std::string error;  // "" when it runs
    } cases[] = {
        {"local x = Garage.Car.New().whels", "eval:1: Garage.Car has no member 'whels'"},
        {"local x = Garage.Car.Cout", "eval:1: Garage.Car has no member 'Cout'"},
        {"local c = Garage.Car.New('a'); assert(c.wheels == 4 and c.name == 'a' and c:Honk() == 'honk')", ""},
        {"local x = Garage.Car.Count() + Garage.Car.New().mode", ""},
        {"Garage.Car.extra = 1; assert(Garage.Car.extra == 1)", ""},  // fields a script adds stay readable
        {"local x = Garage.Mode.Fats", "eval:1: Garage.Mode has no member 'Fats'"},
        {"assert(Garage.Mode.Fast == 2)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(strict, c.code), c.error) << c.code;
}

TEST(BoundClassPairs, ListMembersOfTheClassAndOfAnInstance) {
    lua::State state;
    Bind(state);
    // Returns the keys that pairs() yields for a Lua expression, joined by spaces. They are sorted
    // first because the traversal order of a Lua table is not defined.
    auto keys = [&](const std::string& what) {
        state.DoString("local t = {} for k in pairs(" + what +
                           ") do t[#t + 1] = tostring(k) end "
                           "table.sort(t) __keys = table.concat(t, ' ')",
                       "=keys");
        const auto value = Eval(state, "__keys");
        return value && value->string() ? *value->string() : std::string();
    };
    // The class table shows what can be called through it, including New, the static Count and the
    // inherited Honk, but no properties.
    EXPECT_EQ(keys("Garage.Car"), "Count Drive Honk Load New Park Spare");
    // An instance leaves out New and Count and adds the properties and fields, including wheels
    // from Vehicle.
    EXPECT_EQ(keys("Garage.Car.New('x')"), "Drive Honk Load Park Spare mode name wheels");
    // The loop is wrapped in a function that is called on the spot, because Eval accepts an
    // expression and not statements.
    const auto value = Eval(
        state,
        "(function() for k, v in pairs(Garage.Car.New('x')) do if k == 'name' then return v end end end)()");
    ASSERT_TRUE(value && value->string());
    EXPECT_EQ(*value->string(), "x") << "properties list their values";
    EXPECT_EQ(keys("{b = 1, a = 2}"), "a b") << "plain tables as before";
}

}  // namespace

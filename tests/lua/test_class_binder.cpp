/*
 * Binds small C++ types to Lua and checks from both sides how scripts see them: members,
 * overloads, inheritance, errors and object lifetime. The fixture gives each test a fresh state
 * with the same bindings, and some tests bind further members on top. A test usually stores
 * objects in Lua globals with DoString, then reads expressions through Eval or error messages
 * through ErrorOf. Tests that provoke errors often end by comparing the stack top with
 * kIdleStackTop, since a failed call must leave no values behind.
 */
#include "lua/class_binder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/engine.h"
#include "lua_test_util.h"
#include "support/log_capture.h"

namespace {

using lua::Value;
using lua_test::ErrorOf;
using lua_test::Eval;

// The main bound class. The constructors count alive up and the destructor counts it down, so an
// object that is leaked or deleted twice shows up as a difference. Declaring the copy constructor
// suppresses the implicit move constructor, so moves go through the copy and are counted as well.
struct Counter {
    static inline int alive = 0;
    Counter() { ++alive; }
    explicit Counter(int start) : value(start) { ++alive; }
    Counter(const Counter& other) : value(other.value), name(other.name) { ++alive; }
    ~Counter() { --alive; }

    int value = 0;
    const int id = 7;
    std::string name;

    int Add(int n) { return value += n; }
    // Level is derived from value by integer division: a value of 30 gives level 3, and so would
    // 39. Setting level 7 stores 70.
    int Level() const { return value / 10; }
    void SetLevel(int level) { value = level * 10; }
    // The Pick functions are bound under one Lua name, and each returns a text that tells which
    // overload was chosen.
    std::string PickInt(int) { return "int"; }
    std::string PickString(const std::string& s) { return "string:" + s; }
    std::string PickPair(int, int) { return "pair"; }
    std::string PickCounter(const Counter& other) { return "counter:" + std::to_string(other.value); }
    // Takes its text as a std::string, so a converted argument is alive at the moment the
    // exception is thrown.
    void Fail(const std::string& why) { throw std::runtime_error(why); }
    Counter Copy() const { return *this; }

    static int Twice(int x) { return 2 * x; }
    static inline int limit = 5;
    // Being const, it is bound as a static field that scripts can read but not assign.
    static inline const double kRatio = 0.5;
};

// The virtual functions make the type polymorphic, which is what lets the dynamic type of an
// object behind a Shape pointer be found at run time.
struct Shape {
    virtual ~Shape() = default;
    std::string Kind() const { return "shape"; }
    virtual int Sides() const { return 0; }
    int color = 3;
};
struct Square : Shape {
    int Sides() const override { return 4; }
    double side = 2;
};

enum class Channel { Music = 1, Sound = 2 };

// A component with a field and a method of its own, used to see what scripts get once its node has
// been destroyed.
struct Mover : engine::Component {
    int steps = 0;
    void Move(int n) { steps += n; }
};

// Members are destroyed in reverse order of declaration, so log is declared before state and still
// exists while the state closes.
class LuaClassBinder : public ::testing::Test {
  protected:
    void SetUp() override {
        // The dots in the module name produce nested tables, so scripts reach the class as
        // Test.Inner.Counter.
        lua::Class<Counter>(state, "Test.Inner", "Counter")
            .Constructor<>()
            .Constructor<int>()
            .Method("Add", &Counter::Add)
            .Method("Pick", &Counter::PickInt)
            .Method("Pick", &Counter::PickString)
            .Method("Pick", &Counter::PickPair)
            .Method("Pick", &Counter::PickCounter)
            .Method("Fail", &Counter::Fail)
            .Method("Copy", &Counter::Copy)
            .Method("Describe",
                    [](const Counter& self) { return self.name + "=" + std::to_string(self.value); })
            .Static("Twice", &Counter::Twice)
            .Property("level", &Counter::Level, &Counter::SetLevel)
            .Property("double", [](const Counter& self) { return self.value * 2; })
            .Field("value", &Counter::value)
            .Field("name", &Counter::name)
            .ReadOnlyField("id", &Counter::id)
            .StaticField("limit", &Counter::limit)
            .StaticField("ratio", &Counter::kRatio);
        // With an empty module name the class becomes a plain Lua global.
        lua::Class<Shape>(state, "", "Shape")
            .Method("Kind", &Shape::Kind)
            .Method("Sides", &Shape::Sides)
            .Field("color", &Shape::color);
        lua::Class<Square>(state, "", "Square").Base<Shape>().Constructor<>().Field("side", &Square::side);
        lua::Enum<Channel>(state, "LuaFramework", "Channel",
                           {{"Music", Channel::Music}, {"Sound", Channel::Sound}});
    }

    testing_support::LogCapture log;
    lua::State state;
};

TEST_F(LuaClassBinder, MembersPropertiesFieldsAndStatics) {
    ASSERT_TRUE(state.DoString("c = Test.Inner.Counter.New(25) c.name = 'hp'"));
    // One counter runs through the whole test, so the order of the lines counts: 25 + 5 = 30,
    // which is level 3; setting level 7 makes the value 70 and double 140; adding 1 through the
    // class table gives 71.
    EXPECT_EQ(Eval(state, "c:Add(5)"), Value(30));
    EXPECT_EQ(Eval(state, "c.value"), Value(30));
    EXPECT_EQ(Eval(state, "c.level"), Value(3));
    ASSERT_TRUE(state.DoString("c.level = 7"));
    EXPECT_EQ(Eval(state, "c.value"), Value(70));
    EXPECT_EQ(Eval(state, "c.double"), Value(140));
    EXPECT_EQ(Eval(state, "c:Describe()"), Value("hp=70"));
    EXPECT_EQ(Eval(state, "c.id"), Value(7));
    // Reading an unknown member gives nil here, whereas writing one is an error, as the read-only
    // test shows.
    EXPECT_EQ(Eval(state, "c.nothing"), Value());
    EXPECT_EQ(Eval(state, "Test.Inner.Counter.Twice(21)"), Value(42));
    EXPECT_EQ(Eval(state, "Test.Inner.Counter.Add(c, 1)"), Value(71));  // methods through the class table
    EXPECT_EQ(Eval(state, "Test.Inner.Counter.limit"), Value(5));
    ASSERT_TRUE(state.DoString("Test.Inner.Counter.limit = 9"));
    // The binding works on the C++ variable itself, so the assignment made in Lua is visible here.
    EXPECT_EQ(Counter::limit, 9);
    EXPECT_EQ(Eval(state, "Test.Inner.Counter.ratio"), Value(0.5));
    EXPECT_EQ(Eval(state, "LuaFramework.Channel.Sound"), Value(2));
    EXPECT_EQ(Eval(state, "c:Copy().value + 0"), Value(71));
    EXPECT_EQ(Eval(state, "tostring(c):match('^Test.Inner.Counter: ') ~= nil"), Value(true));
}

TEST_F(LuaClassBinder, OverloadsByCountAndType) {
    ASSERT_TRUE(state.DoString("c = Test.Inner.Counter.New() other = Test.Inner.Counter.New(4)"));
    struct Case {
        const char* call;
        const char* expected;
    };
    // Two arguments can only fit the pair; with a single argument its type decides between the
    // integer, the string and the Counter.
    for (const Case& c : {Case{"c:Pick(1)", "int"}, Case{"c:Pick('a')", "string:a"},
                          Case{"c:Pick(1, 2)", "pair"}, Case{"c:Pick(other)", "counter:4"}}) {
        EXPECT_EQ(Eval(state, c.call), Value(c.expected)) << c.call;
    }
    // The message lists the types actually passed. Counter comes first because the colon call
    // passes c as an argument too.
    EXPECT_NE(ErrorOf(state, "c:Pick(true)")
                  .find("no overload of 'Test.Inner.Counter.Pick' takes "
                        "(Test.Inner.Counter, boolean)"),
              std::string::npos);
    EXPECT_NE(ErrorOf(state, "c:Pick(1, 2, 3)").find("no overload"), std::string::npos);
    EXPECT_EQ(Eval(state, "Test.Inner.Counter.New(3).value"), Value(3));  // constructors overload too
}

TEST_F(LuaClassBinder, WritingAReadOnlyMemberIsAnError) {
    ASSERT_TRUE(state.DoString("c = Test.Inner.Counter.New()"));
    // The write is refused because id was bound with ReadOnlyField. The property below is refused
    // because it has a getter and no setter, and the static one because it is const.
    const std::string fieldError = ErrorOf(state, "c.id = 1");
    EXPECT_NE(fieldError.find("Test.Inner.Counter.id is read-only"), std::string::npos) << fieldError;
    EXPECT_NE(fieldError.find("eval:1:"), std::string::npos) << "the error points at the assignment";
    EXPECT_NE(ErrorOf(state, "c.double = 1").find("Test.Inner.Counter.double is read-only"),
              std::string::npos);
    EXPECT_NE(ErrorOf(state, "Test.Inner.Counter.ratio = 1").find("ratio is read-only"), std::string::npos);
    EXPECT_NE(ErrorOf(state, "c.unknown = 1").find("has no member 'unknown'"), std::string::npos);
    // The refused assignment must not have changed the value.
    EXPECT_EQ(Eval(state, "c.id"), Value(7));
}

TEST_F(LuaClassBinder, BadArgumentsAreLuaErrors) {
    ASSERT_TRUE(state.DoString("c = Test.Inner.Counter.New()"));
    // Add has a single signature, so the error names the argument and both types. The numbering
    // leaves out self: 'x' is argument 1.
    EXPECT_NE(ErrorOf(state, "c:Add('x')")
                  .find("bad argument #1 to 'Test.Inner.Counter.Add' (integer expected, got string)"),
              std::string::npos);
    // 1e300 is a number but fits no int, so it is rejected and not cut down to some other value.
    EXPECT_NE(ErrorOf(state, "c:Add(1e300)").find("integer expected"), std::string::npos);
    // Called with a dot, the 5 takes the place of self, and the message says so instead of
    // complaining about a missing argument.
    EXPECT_NE(ErrorOf(state, "c.Add(5)").find("bad self for 'Test.Inner.Counter.Add'"), std::string::npos);
    EXPECT_NE(ErrorOf(state, "c.value = 'x'").find("integer expected, got string"), std::string::npos);
    // The result is exactly 12 because the counter started at 0 and none of the failed calls above
    // changed it.
    EXPECT_EQ(Eval(state, "c:Add('12')"), Value(12));  // numeric strings convert, as in Lua
    EXPECT_EQ(lua_gettop(state.L()), lua::State::kIdleStackTop);
}

TEST_F(LuaClassBinder, DerivedClassSeesItsBaseMembers) {
    ASSERT_TRUE(state.DoString("s = Square.New()"));
    EXPECT_EQ(Eval(state, "s:Kind()"), Value("shape"));
    EXPECT_EQ(Eval(state, "s:Sides()"), Value(4));
    // Adds a base field to one of the class itself: color 3 plus side 2.
    EXPECT_EQ(Eval(state, "s.color + s.side"), Value(5));
    ASSERT_TRUE(state.DoString("s.color = 8"));
    EXPECT_EQ(Eval(state, "s.color"), Value(8));

    // A Square pushed through a Shape pointer reads as its bound most derived class.
    Square square;
    // Only Square has a side, so reading 2 shows that members are looked up by the dynamic type of
    // the object and not by the Shape pointer it was passed as.
    ASSERT_TRUE(state.DoString("function sideOf(shape) return shape.side end"));
    Shape* asShape = &square;
    EXPECT_EQ(state.Call("sideOf", asShape)->at(0), Value(2));
}

// A Lua error may leave a C function by a long jump that skips C++ destructors, so the exception
// and the converted arguments have to be gone before the error is raised. The test itself checks
// the message and the stack; a string left behind would show up under a leak checker.
TEST_F(LuaClassBinder, CppExceptionBecomesALuaErrorWithoutLeaking) {
    ASSERT_TRUE(state.DoString("c = Test.Inner.Counter.New()"));
    const std::string why(200, 'w');  // a heap-allocated argument string that must be freed
    const std::string message = ErrorOf(state, "c:Fail(string.rep('w', 200))");
    EXPECT_NE(message.find("'Test.Inner.Counter.Fail' failed: " + why), std::string::npos) << message;
    EXPECT_EQ(lua_gettop(state.L()), lua::State::kIdleStackTop);

    // Unprotected, the error ends the host's call and reaches the log.
    EXPECT_FALSE(state.DoString("c:Fail('boom')"));
    EXPECT_TRUE(log.Has("'Test.Inner.Counter.Fail' failed: boom"));
}

TEST_F(LuaClassBinder, RawMethodReadsItsOwnArgumentsWithTheTypedMethodsErrors) {
    // c:Sum(a, b, ...) adds every argument to the counter and returns the new value and the count.
    lua::Class<Counter>(state, "Test.Inner", "Counter")
        .RawMethod("Sum",
                   [](lua_State* L, Counter& self) {
                       const int top = lua_gettop(L);
                       // Index 1 holds self, so the arguments start at 2, and their count is top -
                       // 1. A wrong type ends the loop with an error, but the arguments before it
                       // have already been added.
                       for (int i = 2; i <= top; ++i) self.value += lua::Argument<int>(L, i);
                       lua_pushnumber(L, self.value);
                       lua_pushnumber(L, top - 1);
                       // The return value tells Lua how many of the topmost stack values are
                       // results, so it has to match the two pushes above.
                       return 2;
                   })
        .RawMethod("RawFail", [](lua_State*, Counter&) -> int { throw std::runtime_error("raw boom"); });
    ASSERT_TRUE(state.DoString("c = Test.Inner.Counter.New(1)"));
    // Starting from 1, the sum is 1 + 2 + 3 + 4 = 10 with a count of 3. Calling Sum without
    // arguments afterwards skips the loop and returns the same 10.
    ASSERT_TRUE(state.DoString("total, count = c:Sum(2, 3, 4)"));
    EXPECT_EQ(Eval(state, "total"), Value(10));
    EXPECT_EQ(Eval(state, "count"), Value(3));
    EXPECT_EQ(Eval(state, "c:Sum()"), Value(10));

    // Raw methods have to report wrong arguments, a wrong self and C++ exceptions in the same
    // words as typed methods. In the first case 'x' sits at stack index 3 but is reported as
    // argument 2, since self is not counted.
    struct Case {
        const char* chunk;
        const char* message;
    } cases[] = {
        {"c:Sum(1, 'x')", "bad argument #2 to 'Test.Inner.Counter.Sum' (integer expected, got string)"},
        {"c.Sum(5)", "bad self for 'Test.Inner.Counter.Sum' (Test.Inner.Counter expected, got number"},
        {"c:RawFail()", "'Test.Inner.Counter.RawFail' failed: raw boom"},
    };
    for (const auto& c : cases) {
        const std::string message = ErrorOf(state, c.chunk);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.chunk << ": " << message;
    }
    EXPECT_EQ(Eval(state, "c.value"), Value(11));  // the first argument of the failed Sum was added
    EXPECT_EQ(lua_gettop(state.L()), lua::State::kIdleStackTop);
}

TEST_F(LuaClassBinder, AnUnbalancedBindingIsAnErrorInDebugBuilds) {
#ifdef NDEBUG
    // GTEST_SKIP returns from the test body, so nothing below runs when NDEBUG is defined.
    GTEST_SKIP() << "the stack check runs in debug builds only";
#endif
    lua::Class<Counter>(state, "Test.Inner", "Counter").RawMethod("Leaky", [](lua_State* L, Counter&) {
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        return 1;  // pushed two
    });
    ASSERT_TRUE(state.DoString("c = Test.Inner.Counter.New()"));
    const std::string message = ErrorOf(state, "c:Leaky()");
    EXPECT_NE(message.find("'Test.Inner.Counter.Leaky' left the Lua stack unbalanced (2 values pushed, 1 "
                           "results returned)"),
              std::string::npos)
        << message;
}

TEST_F(LuaClassBinder, OwnedObjectsAreDeletedByTheCollector) {
    // Compared as a difference, because alive is shared by the whole process and need not be 0
    // here.
    const int before = Counter::alive;
    // Creates twenty objects, ten from New and ten returned by Copy, and keeps no reference to
    // them, so a full collection has to delete them all.
    ASSERT_TRUE(state.DoString("for i = 1, 10 do Test.Inner.Counter.New(i):Copy() end"));
    state.Collect();
    EXPECT_EQ(Counter::alive, before);
    // A global keeps this object reachable, so a collection could not remove it and closing the
    // state has to.
    ASSERT_TRUE(state.DoString("kept = Test.Inner.Counter.New()"));
    state.Dispose();  // closing the state deletes what Lua still owns
    EXPECT_EQ(Counter::alive, before);
}

TEST_F(LuaClassBinder, EngineObjectReadsNilOnceDestroyed) {
    // The engine is local to the test and is destroyed before the fixture's state, so the Lua
    // handles outlive the objects they refer to.
    engine::Engine engine;
    lua::Class<engine::Object>(state, "engine", "Object");
    lua::Class<engine::Node>(state, "engine", "Node")
        .Base<engine::Object>()
        .Property("name", [](const engine::Node& n) { return n.name(); })
        .Method("SetActive", &engine::Node::SetActive);
    lua::Class<engine::Component>(state, "engine", "Component")
        .Base<engine::Object>()
        .Property("node", [](engine::Component& c) { return &c.node(); });
    // Mover reaches engine.Object through engine.Component, and node and the destroyed-object
    // checks apply to it as they do to the engine's own types.
    lua::Class<Mover>(state, "", "Mover")
        .Base<engine::Component>()
        .Method("Move", &Mover::Move)
        .Field("steps", &Mover::steps);
    // Adds a static to the class already bound. Its Node pointer parameter shows what C++ receives
    // when a script passes a destroyed object.
    lua::Class<engine::Object>(state, "engine", "Object").Static("IsGone", [](engine::Node* n) {
        return n == nullptr;
    });

    engine::Node* node = engine.CreateNode("hero");
    // Held as a Component pointer on purpose: calling mover:Move from Lua works only if the object
    // is recognised as a Mover when it is pushed.
    engine::Component* mover = node->AddComponent<Mover>();
    // Stores both objects in globals so that later chunks can use them after the C++ side has
    // destroyed them.
    ASSERT_TRUE(state.DoString("function keep(n, m) held, mover = n, m return n.name, m.node == n end"));
    auto results = state.Call("keep", node, mover);
    EXPECT_EQ(results->at(0), Value("hero"));
    EXPECT_EQ(results->at(1), Value(true));  // the same node gives the same userdata
    ASSERT_TRUE(state.DoString("mover:Move(3)"));
    EXPECT_EQ(static_cast<Mover*>(mover)->steps, 3);
    EXPECT_EQ(Eval(state, "IsNull(held)"), Value(false));

    // The mover goes with its node, so both handles are expected to be dead once the engine has
    // made a step.
    engine.Destroy(node);
    engine.Step(0.016);

    // On a destroyed object reading a member gives nil, while calling a method raises an error
    // that names the class. A script can therefore test a handle with IsNull before using it.
    EXPECT_EQ(Eval(state, "held.name"), Value());
    EXPECT_EQ(Eval(state, "mover.steps"), Value());
    EXPECT_EQ(Eval(state, "IsNull(held) and IsNull(mover) and IsNull(nil)"), Value(true));
    EXPECT_EQ(Eval(state, "engine.Object.IsGone(held)"), Value(true));
    EXPECT_NE(ErrorOf(state, "held:SetActive(false)").find("called on a destroyed engine.Node"),
              std::string::npos);
    EXPECT_EQ(Eval(state, "tostring(held)"), Value("engine.Node: destroyed"));
    // A null pointer arrives in Lua as nil and not as a dead handle, so n.name raises an error and
    // Call returns no results.
    engine::Node* gone = nullptr;
    EXPECT_EQ(state.Call("keep", gone, gone).has_value(), false);  // nil.name raises: logged, no crash
    EXPECT_EQ(lua_gettop(state.L()), lua::State::kIdleStackTop);
}

}  // namespace

// The binding layer's start-up script, served by the script searcher under the name "gamehost.binding"
// and run by State::Start. docs/lua-binding.md describes what it defines.
#include <string_view>

#include "lua/script_loader.h"
#include "lua/state.h"

namespace lua::detail {
namespace {

// Holds the Lua source that creates three global frame events and adds start, wait, step and stop
// to the coroutine table, and hands it out by module name. Its first statement requires the core
// module, so that must be loadable before this runs. The driver enters through the returned table,
// whose functions pass their arguments to the matching event. Add and Remove swap in a new handler
// list, so a Call already looping keeps the old one. A wait files its routine id under the
// coroutine before yielding, and stop cancels by that id; the weak keys keep no coroutine alive.
constexpr std::string_view kStartupScript = R"lua(
-- gamehost.binding: frame events and coroutine helpers of the binding layer.
local core = require "gamehost.binding.core"
local create, running, yield = coroutine.create, coroutine.running, coroutine.yield
local error, ipairs, setmetatable, xpcall = error, ipairs, setmetatable, xpcall
local traceback, log_error = core.traceback, core.log_error

-- An event calls its handlers in the order they were added; a failing handler is logged with its
-- traceback and the others still run. Add and Remove during a call take effect from the next call.
local Event = {}
Event.__index = Event

local function newEvent(name)
  return setmetatable({ name = name, handlers = {} }, Event)
end

-- Add(fn) calls fn(...); Add(fn, obj) calls fn(obj, ...).
function Event:Add(fn, obj)
  local list = {}
  for i, h in ipairs(self.handlers) do list[i] = h end
  list[#list + 1] = { fn, obj }
  self.handlers = list
end

-- Removes the first handler added with the same fn and obj.
function Event:Remove(fn, obj)
  local list, removed = {}, false
  for _, h in ipairs(self.handlers) do
    if not removed and h[1] == fn and h[2] == obj then removed = true else list[#list + 1] = h end
  end
  self.handlers = list
end

function Event:Call(...)
  local handlers = self.handlers
  for i = 1, #handlers do
    local h = handlers[i]
    local ok, err
    if h[2] ~= nil then ok, err = xpcall(h[1], traceback, h[2], ...)
    else ok, err = xpcall(h[1], traceback, ...) end
    if not ok then log_error(err) end
  end
end

local update, lateUpdate, fixedUpdate = newEvent("Update"), newEvent("LateUpdate"), newEvent("FixedUpdate")
UpdateBeat, LateUpdateBeat, FixedUpdateBeat = update, lateUpdate, fixedUpdate

-- Coroutines on the host's routine scheduler. `timers` maps a waiting coroutine to its routine id.
local timers = setmetatable({}, { __mode = "k" })

local function current(name)
  local co, main = running()
  if co == nil or main then error(name .. " must be called inside a coroutine", 3) end
  return co
end

-- Creates a coroutine of fn and runs it at once up to its first wait; returns the coroutine.
function coroutine.start(fn, ...)
  local co = create(fn)
  core.resume(co, ...)
  return co
end

-- Suspends the running coroutine for that many game seconds (resumed in a later frame).
function coroutine.wait(seconds)
  local co = current("coroutine.wait")
  timers[co] = core.after_seconds(co, seconds)
  return yield()
end

-- Suspends the running coroutine for that many frames (default 1).
function coroutine.step(frames)
  local co = current("coroutine.step")
  timers[co] = core.after_frames(co, frames or 1)
  return yield()
end

-- Cancels the pending wait of co; it is never resumed.
function coroutine.stop(co)
  local id = timers[co]
  if id ~= nil then
    timers[co] = nil
    core.cancel(id)
  end
end

-- Called by the frame driver.
return {
  Update = function(deltaTime, unscaledDeltaTime) update:Call(deltaTime, unscaledDeltaTime) end,
  LateUpdate = function() lateUpdate:Call() end,
  FixedUpdate = function(fixedDeltaTime) fixedUpdate:Call(fixedDeltaTime) end,
}
)lua";

}  // namespace

// The match is on the whole name, so "gamehost.binding.core" finds nothing here. State::ReadScript
// asks this function before the host's reader, so a host script of the same name is not used.
std::optional<std::string_view> BuiltinScript(std::string_view name) {
    // The view points into a string literal, so it stays valid for the whole run of the program.
    if (name == kStartupModule) return kStartupScript;
    // Not an error: ReadScript goes on to the host's reader.
    return std::nullopt;
}

}  // namespace lua::detail

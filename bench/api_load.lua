-- wrk's script for bench/api_load.sh: the API's requests, one connection a thread, and one line
-- of results at the end.
--
--   wrk ... -s bench/api_load.lua URL -- MODE KEY
--   MODE: time (GET /time), signin (POST /auth/device, the same device each thread: a returning
--   player), signup (a new device each request: an account made), save (PUT /cloud/save, one
--   player a thread, each write based on the version the last answer named; the players' access
--   tokens one a line in the file $PELLUMO_BENCH_TOKENS), static PATH (GET PATH: the content
--   server's floor, through the same script so that wrk does the same work for it)

local tokens = {}
local nextThread = 0

function setup(thread)
  nextThread = nextThread + 1
  thread:set("threadNo", nextThread)
  local file = os.getenv("PELLUMO_BENCH_TOKENS")
  if file and #tokens == 0 then
    for line in io.lines(file) do tokens[#tokens + 1] = line end
  end
  if #tokens > 0 then thread:set("token", tokens[nextThread]) end
end

local mode, key, path
local version = 0
local made = 0
local headers = {}
-- A small cloud save: a player record, a few packs and stickers (about 1.5 KB).
local save

function init(args)
  mode, key, path = args[1], args[2], args[3]
  headers["x-api-key"] = key
  headers["Content-Type"] = "application/json"
  if mode == "save" then
    assert(token, "save: one access token a thread in $PELLUMO_BENCH_TOKENS")
    headers["Authorization"] = "Bearer " .. token
    local packs = {}
    for p = 1, 12 do
      packs[#packs + 1] = string.format(
        '{"packId":%d,"answered":[1,2,3,4,5,6,7,8],"revealed":[[1,2],[3]],"level":%d,"finished":false}', p, p)
    end
    save = '{"userData":{"coinsEarned":{"bench-' .. threadNo .. '":1200},"coinsSpent":{"bench-' .. threadNo ..
      '":300},"level":12,"settings":{"music":true,"sound":false}},"packWrapper":{"packs":[' ..
      table.concat(packs, ",") .. ']},"stickerWrapper":{"stickers":[1,2,3,5,8,13,21,34]}}'
  end
end

function request()
  if mode == "time" then
    return wrk.format("GET", "/time", headers)
  elseif mode == "signin" then
    return wrk.format("POST", "/auth/device", headers, '{"deviceId":"bench-device-' .. threadNo .. '"}')
  elseif mode == "signup" then
    made = made + 1
    return wrk.format("POST", "/auth/device", headers,
      '{"deviceId":"bench-new-' .. threadNo .. '-' .. made .. '-' .. os.time() .. '"}')
  elseif mode == "save" then
    return wrk.format("PUT", "/cloud/save", headers, '{"basedOn":' .. version .. ',"save":' .. save .. '}')
  end
  return wrk.format("GET", path, headers)
end

function response(status, _, body)
  if mode ~= "save" then return end
  local field = status == 200 and '"version":(%d+)' or (status == 409 and '"current":(%d+)' or nil)
  local v = field and body:match(field)
  if v then version = tonumber(v) end
end

function done(summary, latency, _)
  local e = summary.errors
  io.write(string.format("RESULT %.1f %.3f %d %d\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(99) / 1000, e.status, e.connect + e.read + e.write + e.timeout))
end

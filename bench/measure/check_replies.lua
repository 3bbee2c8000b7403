-- wrk script: asks for the values of items 1 to 10 and checks every reply. A reply is good when
-- it has status 200 and either carries exactly the expected update element (EXPECTED_UPDATE)
-- behind a connected status, or says "disconnected" and carries no values.
wrk.path = os.getenv("UPDATE_PATH")
local expected = os.getenv("EXPECTED_UPDATE")
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  good, disconnected, bad, shown = 0, 0, 0, 0
end

local function wellFormed(body)
  return body:sub(1, 45) == '<?xml version="1.0"?><xmeasure version="2.1">'
     and body:sub(-11) == "</xmeasure>"
end

function response(status, headers, body)
  local update = body:match("<update>.*</update>")
  if status == 200 and wellFormed(body) and body:find('<deviceStatus status="connected"', 1, true)
     and update == expected then
    good = good + 1
  elseif status == 200 and wellFormed(body) and body:find('<deviceStatus status="disconnected"', 1, true)
     and update == nil then
    disconnected = disconnected + 1
  else
    bad = bad + 1
    if shown < 3 then
      shown = shown + 1
      io.stderr:write("bad reply (" .. status .. "): " .. body .. "\n")
    end
  end
end

function done(summary, latency, requests)
  local g, d, b = 0, 0, 0
  for _, t in ipairs(threads) do
    g = g + t:get("good")
    d = d + t:get("disconnected")
    b = b + t:get("bad")
  end
  io.write(string.format("checked: good %d disconnected %d bad %d\n", g, d, b))
  io.write(string.format("latency us: p50 %d p90 %d p99 %d max %d\n", latency:percentile(50),
                         latency:percentile(90), latency:percentile(99), latency.max))
end

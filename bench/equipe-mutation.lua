-- Posts upserts, each with a fresh op_uuid (an identity already seen would only be acknowledged):
-- KOVALI_BANC_SERIE names the run.
local serie = os.getenv("KOVALI_BANC_SERIE") or "banc"
local suivant = 0
function setup(thread)
  thread:set("fil", suivant)
  suivant = suivant + 1
end
local compteur = 0
request = function()
  compteur = compteur + 1
  local op = string.format("%s-%s-%d", serie, tostring(fil), compteur)
  local corps = string.format(
    '{"type":"upsert","table":"module1","op_uuid":"%s","record":{"id":"fiche-%d","montant":%d}}',
    op, compteur % 5000, compteur)
  return wrk.format("POST", "/api/wifi/mutate", {
    ["Authorization"] = "Bearer " .. os.getenv("KOVALI_JETON_BANC"),
    ["Content-Type"] = "application/json",
    ["Connection"] = "close",
  }, corps)
end

// The collaborator session as the page builds it: the browser's fetch, storages and the catalogue's tables.
import { TABLES_MODULES } from '../catalogue';
import { ClientHttpEquipe } from './protocole';
import { SessionCollaborateur } from './session-collaborateur';
import { stockageLocal, stockageSession } from '../host/stockage';

export function creerSessionCollaborateur(): SessionCollaborateur {
  return new SessionCollaborateur({
    http: new ClientHttpEquipe((adresse, init) => window.fetch(adresse, init)),
    tablesModules: TABLES_MODULES,
    stockageLocal: stockageLocal(),
    stockageSession: stockageSession(),
  });
}
